/*
 * Merges one port's pending values into its detected record, by one rule for ports the PnP BIOS
 * fixed and another for the rest.
 */
#include "reconcile.h"

BOOL ReconcilePort(PortResourceRecord *h, const PortResourceRecord *s) {
    h->conflicts = 0;
    BOOL changed = s->ioAddr != h->ioAddr || ((s->flags ^ h->flags) & LPTF_PNP_FIXED) != 0;
    if (!changed && !(h->flags & LPTF_PNP_FIXED)) {
        // The user may have chosen resources for a port the PnP BIOS does not describe.
        if (h->irq != s->irq) {
            // A detected value wins: with 7 detected and 5 pending, 7 stays and the port counts as
            // changed.
            if (h->irq == LPT_NONE)
                h->irq = s->irq;
            else
                changed = TRUE;
        }
        if (h->dma != s->dma) {
            if (h->dma == LPT_NONE)
                h->dma = s->dma;
            else
                changed = TRUE;
        }
        h->dmaOn = s->dmaOn;
    } else if (!changed) {
        if (h->irq != s->irq)
            changed = TRUE;
        if (h->dma != s->dma) {
            changed = TRUE;
            // Detection left no channel here, so the pending one is taken.
            if (h->flags & LPTF_PNP_DMA_UNUSABLE) {
                h->dma = s->dma;
                h->dmaOn = s->dmaOn;
            }
        }
        if (!changed)
            h->dmaOn = s->dmaOn;
    }
    // Tested after the merge, because a channel taken from the pending record lets the bit stay.
    if ((h->irq == LPT_NONE || h->dma == LPT_NONE) && (h->dmaOn & DMAON_USE_DMA) != 0) {
        h->dmaOn &= ~(DWORD)DMAON_USE_DMA;
        changed = TRUE;
    }
    return changed;
}
