// The English language library as the programs read it: loaded with LoadLibraryW by the name
// VKWPLX00 gives, each text with LoadStringW and the buffer size its caller uses.
#include <winapi_sim.h>

#include <gtest/gtest.h>

#include <string>

#include <language_resource_ids.h>

namespace {

enum Use {
    kText,       // a label, button, title or message text
    kCaption,    // a message box caption: the programs load at most 39 characters
    kSheetTitle, // sheet caption and general page title: at most 79 characters
    kOneString,  // a message formatted with exactly one %s
};

struct Entry {
    UINT id;
    Use use;
};

constexpr Entry kEntries[] = {
    {IDS_SHEET_CAPTION, kSheetTitle},
    {IDS_GENERAL_PAGE_TITLE, kSheetTitle},
    {IDS_RETRY_LABEL, kText},
    {IDS_RETRY_UNIT, kText},
    {IDS_INFO_BUTTON, kText},
    {IDS_LPT1_LABEL, kText},
    {IDS_LPT2_LABEL, kText},
    {IDS_LPT3_LABEL, kText},
    {IDS_RESOURCES_LABEL, kText},
    {IDS_COLUMN_NAME, kText},
    {IDS_COLUMN_VALUE, kText},
    {IDS_ROW_IO_RANGE, kText},
    {IDS_ROW_IRQ, kText},
    {IDS_ROW_DMA, kText},
    {IDS_CHANGE_BUTTON, kText},
    {IDS_DMA_CHECK, kText},
    {IDS_CONFLICT_LABEL, kText},
    {IDS_IRQ_CAPTION, kText},
    {IDS_IRQ_PROMPT, kText},
    {IDS_VALUE_LABEL, kText},
    {IDS_DMA_CAPTION, kText},
    {IDS_DMA_PROMPT, kText},
    {IDS_NONE_ENTRY, kText},
    {IDS_CONFLICT_IRQ, kText},
    {IDS_CONFLICT_DMA, kText},
    {IDS_CONFLICT_NONE, kText},
    {IDS_CANNOT_CHANGE, kText},
    {IDS_CANCEL, kText},
    {IDS_MESSAGE_CAPTION, kCaption},
    {IDS_ERR_OPEN, kText},
    {IDS_ERR_READ, kText},
    {IDS_ERR_NO_MEMORY, kText},
    {IDS_ERR_LOCK, kText},
    {IDS_SETTINGS_APPLIED, kText},
    {IDS_CONFIRM_CONFLICT, kText},
    {IDS_INFO_CAPTION, kText},
    {IDS_INFO_TEXT1, kText},
    {IDS_INFO_TEXT2, kText},
    {IDS_INFO_TEXT3, kText},
    {IDS_INFO_TEXT4, kText},
    {IDS_PORT_NAME_CAPTION, kText},
    {IDS_PORT_NAME_PROMPT, kText},
    {IDS_PRINT_TO_FILE_CAPTION, kText},
    {IDS_PRINT_TO_FILE_PROMPT, kText},
    {IDS_HELP_BUTTON, kText},
    {IDS_WARN_CAPTION, kCaption},
    {IDS_WARN_BEFORE_CHANGE, kText},
    {IDS_INVALID_PORT_NAME, kOneString},
    {IDS_PORT_EXISTS, kOneString},
    {IDS_NO_PORT_CONFIG, kText},
    {IDS_FILE_CREATE_FAILED, kOneString},
    {IDS_UNKNOWN_ERROR, kText},
    {IDS_FILE_EXISTS, kText},
    {IDS_DMA_OPTION_CHECK, kText},
    {IDS_NO_ADMIN_RIGHTS, kText},
};

// Conversions in a wsprintfW format ("%%" is none).
int Conversions(const std::u16string &text, std::u16string *kinds) {
    int n = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'%') {
            if (text[i + 1] != u'%') {
                ++n;
                *kinds += text[i + 1];
            }
            ++i;
        }
    }
    return n;
}

class LanguageStrings : public ::testing::Test {
  protected:
    void SetUp() override {
        library = LoadLibraryW(WSTR("VKWPSE00.DLL"));
        ASSERT_NE(library, nullptr) << GetLastError();
    }
    void TearDown() override { FreeLibrary(library); }

    winapi_sim::ScopedRoot root;
    HMODULE library = nullptr;
};

} // namespace

TEST_F(LanguageStrings, EveryIdHasATextThatFitsWhereItIsUsed) {
    for (const Entry &e : kEntries) {
        WCHAR buf[1024];
        int n = LoadStringW(library, e.id, buf, 1024);
        std::u16string text(buf, n);
        EXPECT_GT(n, 0) << "string " << e.id;
        EXPECT_LE(n, 255) << "string " << e.id;
        std::u16string kinds;
        int conversions = Conversions(text, &kinds);
        switch (e.use) {
        case kCaption:
            EXPECT_LE(n, 39) << "string " << e.id;
            break;
        case kSheetTitle:
            EXPECT_LE(n, 79) << "string " << e.id;
            break;
        case kOneString:
            EXPECT_EQ(kinds, u"s") << "string " << e.id;
            break;
        case kText:
            break;
        }
        if (e.use != kOneString) {
            // Texts shown through wvsprintfW must not ask for arguments nobody passes.
            EXPECT_EQ(conversions, 0) << "string " << e.id;
        }
    }
}

TEST_F(LanguageStrings, IdsOutsideTheTableAreAbsent) {
    WCHAR buf[64];
    for (UINT id : {0u, 6u, 7u, 8u, 39u, 58u, 60u, 63u, 300u, 307u}) {
        EXPECT_EQ(LoadStringW(library, id, buf, 64), 0) << "string " << id;
    }
}
