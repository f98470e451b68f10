/*
 * Both tables begin with LPT_NONE, so entry 0 means "none" in either dialog.
 */
#include "port_resources.h"

const INT kIrqChoices[IRQ_CHOICES] = {LPT_NONE, 5, 7, 12, 15};
const INT kDmaChoices[DMA_CHOICES] = {LPT_NONE, 0, 1, 3};
