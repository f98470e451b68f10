// Whether a connected chip is the model the user chose, judged by the protocol letter of its
// status frame. A download into a chip of another model would leave it with a useless image.
#pragma once

#include <QString>

namespace download {

struct ChipReport {
    QString protocol_letter; // "A", "B", "C" or empty
    QString model_text;      // decoded from the chip code; empty when the code names no model
    QString chip_code;       // two hex digits
    QString chip_subcode;    // two hex digits
};

struct ChosenModel {
    QString list_text; // text of the model list ("QVX73C58KD+")
    int family = 0;
    int block_size = 128;
    QString id_code; // "FF", "52", "F108", ...
};

bool chip_type_accepted(const ChipReport &chip, const ChosenModel &model);

} // namespace download
