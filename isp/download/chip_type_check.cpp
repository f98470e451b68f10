#include "download/chip_type_check.h"

namespace download {

namespace {

// The AD and X2 parts of the 516 size report one common model text.
bool model_text_matches(const QString &reported, const QString &chosen) {
    if (reported == QStringLiteral("QVX73LE516AD/X2")) {
        return chosen == QStringLiteral("QVX73LE516AD") || chosen == QStringLiteral("QVX73LE516X2");
    }
    return reported == chosen;
}

} // namespace

bool chip_type_accepted(const ChipReport &chip, const ChosenModel &model) {
    if (chip.protocol_letter == QStringLiteral("A")) {
        return model.block_size == 128;
    }
    if (chip.protocol_letter == QStringLiteral("B")) {
        if (model.family != 1) {
            return false;
        }
        return chip.model_text.isEmpty() || model_text_matches(chip.model_text, model.list_text);
    }
    if (chip.protocol_letter == QStringLiteral("C")) {
        return model.family == 2 && chip.chip_code + chip.chip_subcode == model.id_code;
    }
    return true; // a boot loader that names no letter cannot be checked
}

} // namespace download
