#include "language_letter.h"

namespace {

struct LetterRule {
    WORD primary;
    WORD sub; // kAnySub: every sub-language
    WCHAR letter;
};

constexpr WORD kAnySub = 0xFFFF;

// Languages for which the package may ship its own files; a sub-language not listed gets the
// English files.
constexpr LetterRule kRules[] = {
    {0x11, 1, 'J'},       // Japanese
    {0x0C, kAnySub, 'F'}, // French
    {0x10, kAnySub, 'I'}, // Italian
    {0x07, kAnySub, 'G'}, // German
    {0x0A, kAnySub, 'S'}, // Spanish
    {0x16, kAnySub, 'P'}, // Portuguese
    {0x04, 3, 'H'},       // Chinese (Hong Kong)
    {0x04, 2, 'C'},       // Chinese (PRC)
    {0x04, 4, 'N'},       // Chinese (Singapore)
    {0x04, 1, 'T'},       // Chinese (Taiwan)
    {0x12, 1, 'K'},       // Korean
    {0x1E, 1, 'Y'},       // Thai
    {0x19, 1, 'R'},       // Russian
};

} // namespace

WCHAR LanguageLetter(LANGID language) {
    WORD primary = PRIMARYLANGID(language);
    WORD sub = SUBLANGID(language);
    for (const LetterRule &rule : kRules) {
        if (rule.primary == primary && (rule.sub == kAnySub || rule.sub == sub)) {
            return rule.letter;
        }
    }
    return 'E';
}
