/*
 * Runs pairs of a chip report and a chosen model through chip_type_accepted and compares each
 * answer with a table. The protocol letter of the report selects the rule, and depending on it the
 * model text or the ID code decides. The models and reports are shared constants, so one report
 * can be tried against several models.
 */
#include "download/chip_type_check.h"

#include <gtest/gtest.h>

namespace {

using download::ChipReport;
using download::ChosenModel;

const ChosenModel kC58KD{QStringLiteral("QVX73C58KD"), 0, 128, QStringLiteral("FF")};
const ChosenModel kC58KDPlus{QStringLiteral("QVX73C58KD+"), 2, 512, QStringLiteral("F108")};
const ChosenModel kC54KDPlus{QStringLiteral("QVX73C54KD+"), 2, 512, QStringLiteral("F104")};
const ChosenModel kLE516X2{QStringLiteral("QVX73LE516X2"), 1, 512, QStringLiteral("56")};
const ChosenModel kLE516AD{QStringLiteral("QVX73LE516AD"), 1, 512, QStringLiteral("56")};
const ChosenModel kLE58AD{QStringLiteral("QVX73LE58AD"), 1, 512, QStringLiteral("58")};

TEST(ChipTypeCheck, EachLetterIsJudgedByItsOwnRule) {
    const ChipReport a{QStringLiteral("A"), {}, QStringLiteral("FF"), {}};
    const ChipReport b_ad_x2{
        QStringLiteral("B"), QStringLiteral("QVX73LE516AD/X2"), QStringLiteral("56"), {}};
    // Without a model text the report is accepted for kLE58AD, even though its code 77 differs
    // from that model's 58.
    const ChipReport b_unnamed{QStringLiteral("B"), {}, QStringLiteral("77"), {}};
    // The code comes in two halves; joined they give F108, which fits kC58KDPlus and not the F104
    // of kC54KDPlus.
    const ChipReport c_f108{QStringLiteral("C"), QStringLiteral("QVX73C/LE58KD+"), QStringLiteral("F1"),
                            QStringLiteral("08")};
    // A report without a letter passes for both models tried.
    const ChipReport none{{}, {}, {}, {}};
    const struct {
        // The rows hold references, so the reports and models must be named objects that outlive
        // the table.
        const ChipReport &chip;
        const ChosenModel &model;
        bool accepted;
    } cases[] = {
        {a, kC58KD, true},          {a, kC58KDPlus, false},     {b_ad_x2, kLE516X2, true},
        {b_ad_x2, kLE516AD, true},  {b_ad_x2, kLE58AD, false},  {b_ad_x2, kC58KD, false},
        {b_unnamed, kLE58AD, true}, {c_f108, kC58KDPlus, true}, {c_f108, kC54KDPlus, false},
        {c_f108, kLE516X2, false},  {none, kC58KD, true},       {none, kC54KDPlus, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(download::chip_type_accepted(c.chip, c.model), c.accepted)
            << c.chip.protocol_letter.toStdString() << " " << c.chip.model_text.toStdString() << " for "
            << c.model.list_text.toStdString();
    }
}

} // namespace
