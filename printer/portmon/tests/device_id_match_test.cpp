/*
 * Checks how a printer's device ID is matched against two tables of maker and model prefixes.
 * Product records are tried before general ones, and within a table the first fitting record wins.
 * An ID needs both an MFG: and an MDL: field, in either order, while an empty maker or model in a
 * record fits any value. Results are compared by address, so the answer has to be the caller's own
 * record.
 */
#include <gtest/gtest.h>

#include "../device_id_match.h"

#include <cstring>
#include <vector>

namespace {

// The strings are copied without a length check, so they must fit the record's arrays.
PrinterIdentity Record(const char *maker, const char *model, INT mode) {
    PrinterIdentity r = {};
    r.mode = mode;
    strcpy(r.maker, maker);
    strcpy(r.model, model);
    return r;
}

TEST(FindPrinterMatch, FollowsTheTablesInOrder) {
    // Order matters here: "YV-" also fits a YV-80, so the full model has to come first. The
    // general record with maker VORTA and no model would fit too, but is reached only when both
    // product records fail, as for XP-1.
    std::vector<PrinterIdentity> productRecords = {Record("VORTA", "YV-80", 1), Record("VORTA", "YV-", 8)};
    std::vector<PrinterIdentity> generalRecords = {Record("EPSON", "TM-T", 8), Record("", "LQ", 1),
                                                   Record("VORTA", "", 1)};
    // The tables point into the vectors, which must not be resized while they are in use.
    PrinterTable product = {productRecords.data(), (DWORD)productRecords.size()};
    PrinterTable general = {generalRecords.data(), (DWORD)generalRecords.size()};

    struct Case {
        const char *id;
        PrinterMatchKind kind;
        int index; // into the table of that kind
    } cases[] = {
        {"MFG:VORTA;MDL:YV-80;CMD:ESC;", PRINTER_MATCH_PRODUCT_LINE, 0},
        {"MFG:VORTA;MDL:YV-90;", PRINTER_MATCH_PRODUCT_LINE, 1},
        {"MDL:YV-90;MFG:VORTA Corp;", PRINTER_MATCH_PRODUCT_LINE, 1}, // prefix rule, any order
        {"MFG:VORTA;MDL:XP-1;", PRINTER_MATCH_GENERAL, 2},            // empty model matches
        {"MFG:EPSON;MDL:TM-T88;", PRINTER_MATCH_GENERAL, 0},
        {"MFG:epson;MDL:TM-T88;", PRINTER_MATCH_NONE, 0},   // byte-exact
        {"MFG:Star;MDL:LQ-300;", PRINTER_MATCH_GENERAL, 1}, // empty maker matches any MFG value
        {"MFG:EPSON;", PRINTER_MATCH_NONE, 0},              // no MDL:
        {"MANUFACTURER:VORTA;MODEL:YV-80;", PRINTER_MATCH_NONE, 0},
        {"", PRINTER_MATCH_NONE, 0},
        {"MFG:", PRINTER_MATCH_NONE, 0},
    };
    for (const Case &c : cases) {
        PrinterMatch m = FindPrinterMatch(&product, &general, c.id);
        EXPECT_EQ(m.kind, c.kind) << c.id;
        if (c.kind == PRINTER_MATCH_PRODUCT_LINE)
            EXPECT_EQ(m.record, &productRecords[c.index]) << c.id;
        else if (c.kind == PRINTER_MATCH_GENERAL)
            EXPECT_EQ(m.record, &generalRecords[c.index]) << c.id;
        else
            EXPECT_EQ(m.record, nullptr) << c.id;
    }
}

TEST(FindPrinterMatch, EmptyTablesMatchNothing) {
    // A null record pointer is valid with a count of 0, so the search must look at the count
    // first.
    PrinterTable none = {nullptr, 0};
    EXPECT_EQ(FindPrinterMatch(&none, &none, "MFG:VORTA;MDL:YV-80;").kind, PRINTER_MATCH_NONE);
}

} // namespace
