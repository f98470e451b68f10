#include <gtest/gtest.h>

#include "../printer_tables.h"
#include "printer_table_writer.h"

#include <string>
#include <vector>

namespace {

struct Decoded {
    BOOL ok;
    std::vector<PrinterIdentity> records;
};

Decoded Decode(std::vector<uint8_t> payload, DWORD capacity = PRT_MAX_RECORDS) {
    Decoded d;
    d.records.resize(capacity + 1);
    DWORD count = 0xDEAD;
    d.ok = DescramblePrinterTable(payload.data(), (DWORD)payload.size(), d.records.data(), capacity, &count);
    d.records.resize(d.ok ? count : 0);
    return d;
}

TEST(DescramblePrinterTable, RoundTripsRecordsOfEveryFieldLength) {
    // Lengths around the padding boundary (k = 7 gives 1 padding byte, k = 8 gives 8) and the
    // longest texts a record holds.
    std::vector<TableRecord> records = {
        {"VORTA", "YV-80", 0},
        {"", "", 1},
        {"ABCDEF", "ABCDEFG", 0x80},
        {"ABCDEFG", "ABCDEF", 0},
        {std::string(50, 'M'), std::string(52, 'm'), 3},
        {"EPSON", "TM-T88", 0},
    };
    Decoded d = Decode(ScramblePrinterTable(records));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.records.size(), records.size());
    for (size_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(std::string(d.records[i].maker), records[i].maker) << i;
        EXPECT_EQ(std::string(d.records[i].model), records[i].model) << i;
        EXPECT_EQ(d.records[i].mode, records[i].modeByte != 0 ? 8 : 1) << i;
    }
}

TEST(DescramblePrinterTable, EmptyBodyIsAValidEmptyTable) {
    Decoded d = Decode(ScramblePrinterTable({}));
    EXPECT_TRUE(d.ok);
    EXPECT_TRUE(d.records.empty());
}

TEST(DescramblePrinterTable, RefusesDamagedPayloads) {
    std::vector<TableRecord> one = {{"VORTA", "YV-80", 0}};
    std::vector<uint8_t> good = ScramblePrinterTable(one);

    struct Case {
        const char *what;
        std::vector<uint8_t> payload;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than 9 bytes", std::vector<uint8_t>(good.end() - 8, good.end())});
    {
        std::vector<uint8_t> p = good;
        p[p.size() - 9]++; // check byte off by one
        cases.push_back({"check byte off by one", p});
    }
    {
        std::vector<uint8_t> body = EncodeTableBody(one);
        body[0] ^= 0x01; // model check no longer the sum of the characters
        cases.push_back({"model check", WrapTableBody(body)});
    }
    {
        std::vector<uint8_t> body = EncodeTableBody(one);
        body[body.size() - 9] ^= 0x01; // maker check (8 bytes of "VORTA" field before the end)
        cases.push_back({"maker check", WrapTableBody(body)});
    }
    {
        std::vector<uint8_t> body = EncodeTableBody(one);
        body.resize(4); // model without its terminator before the body ends
        cases.push_back({"string past the body", WrapTableBody(body)});
    }
    {
        std::vector<uint8_t> body = EncodeTableBody(one);
        body.resize(8 + 1); // the record ends before its mode byte
        cases.push_back({"mode byte past the body", WrapTableBody(body)});
    }
    cases.push_back({"maker of 51 characters", ScramblePrinterTable({{std::string(51, 'M'), "X", 0}})});
    cases.push_back({"model of 53 characters", ScramblePrinterTable({{"X", std::string(53, 'm'), 0}})});

    for (Case &c : cases)
        EXPECT_FALSE(Decode(c.payload).ok) << c.what;
}

// Tables scrambled by hand from the format (not by printer_table_writer), with the monitor's
// five keys: they pin the key strings, the key positions carried across records, the padding
// rule and the two passes.
const uint8_t kThreeRecords[] = {
    0xF4, 0x47, 0xB0, 0x01, 0xB7, 0x27, 0x90, 0x91, 0x88, 0x3C, 0x7D, 0x00, 0x8E, 0x18, 0xB4,
    0x80, 0xA5, 0x4E, 0x84, 0xA2, 0xD2, 0x72, 0xB2, 0x89, 0xA4, 0x01, 0xE2, 0x30, 0xE6, 0x8E,
    0xFE, 0x8A, 0xE5, 0x4A, 0xBD, 0x10, 0x8E, 0x74, 0xA5, 0x83, 0x97, 0x0D, 0xA6, 0x06, 0xAC,
    0x6F, 0xE5, 0x00, 0x5F, 0x0D, 0xE2, 0x3F, 0xAC, 0x67, 0xF4, 0x8C, 0x8E, 0x6C, 0x9F, 0x1B,
    0xAA, 0x29, 0xB5, 0x91, 0xCA, 0x6C, 0x0C, 0xAC, 0x7D, 0xE2, 0x40, 0xC7, 0x22, 0x6E,
};
// One record whose maker padding ("Star", 3 bytes of padding) has only 1 byte left in the body.
const uint8_t kPaddingCutShort[] = {
    0x58, 0xAC, 0x8A, 0xFE, 0xCB, 0xBA, 0xD1, 0x21, 0xC3, 0xDD, 0x57, 0xD7, 0xC1,
    0xA9, 0x9E, 0x71, 0x81, 0x0C, 0x47, 0x4D, 0x41, 0x30, 0x34, 0x45, 0x2E, 0xDE,
};

TEST(DescramblePrinterTable, KnownAnswers) {
    struct Expected {
        const char *maker, *model;
        INT mode;
    };
    struct Case {
        const char *what;
        std::vector<uint8_t> payload;
        std::vector<Expected> records;
    } cases[] = {
        {"three records",
         {std::begin(kThreeRecords), std::end(kThreeRecords)},
         {{"VORTA", "YV-80", 1}, {"EPSON", "TM-T88", 8}, {"Citizen", "", 8}}},
        {"last padding past the body",
         {std::begin(kPaddingCutShort), std::end(kPaddingCutShort)},
         {{"Star", "SP", 1}}},
    };
    for (const Case &c : cases) {
        Decoded d = Decode(c.payload);
        ASSERT_TRUE(d.ok) << c.what;
        ASSERT_EQ(d.records.size(), c.records.size()) << c.what;
        for (size_t i = 0; i < c.records.size(); i++) {
            EXPECT_STREQ(d.records[i].maker, c.records[i].maker) << c.what << " " << i;
            EXPECT_STREQ(d.records[i].model, c.records[i].model) << c.what << " " << i;
            EXPECT_EQ(d.records[i].mode, c.records[i].mode) << c.what << " " << i;
        }
    }
}

TEST(DescramblePrinterTable, PaddingMayRunPastTheBodyButNothingElse) {
    std::vector<TableRecord> two = {{"VORTA", "YV-80", 0}, {"EPSON", "TM-T88", 1}};
    std::vector<uint8_t> body = EncodeTableBody(two);
    // The last maker ("EPSON", 2 padding bytes): no padding at all is still a whole record.
    for (size_t cut : {1, 2}) {
        std::vector<uint8_t> shorter(body.begin(), body.end() - cut);
        Decoded d = Decode(WrapTableBody(shorter));
        ASSERT_TRUE(d.ok) << cut;
        ASSERT_EQ(d.records.size(), 2u);
        EXPECT_STREQ(d.records[1].maker, "EPSON");
    }
    // One byte more and the maker's terminator is gone.
    std::vector<uint8_t> shorter(body.begin(), body.end() - 3);
    EXPECT_FALSE(Decode(WrapTableBody(shorter)).ok);
    // Padding of a model that runs past the body leaves no room for the mode byte.
    std::vector<uint8_t> first = EncodeTableBody({two[0]});
    std::vector<uint8_t> modelOnly(first.begin(), first.begin() + 1 + 6 + 1);
    EXPECT_FALSE(Decode(WrapTableBody(modelOnly)).ok);
}

TEST(DescramblePrinterTable, HoldsAtMost255Records) {
    std::vector<TableRecord> records(PRT_MAX_RECORDS, TableRecord{"M", "P", 0});
    EXPECT_TRUE(Decode(ScramblePrinterTable(records)).ok);
    records.push_back(records.back());
    EXPECT_FALSE(Decode(ScramblePrinterTable(records)).ok);
}

} // namespace
