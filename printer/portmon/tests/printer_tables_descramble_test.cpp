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
        body.resize(body.size() - 1); // maker padding cut short
        cases.push_back({"padding past the body", WrapTableBody(body)});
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

TEST(DescramblePrinterTable, HoldsAtMost255Records) {
    std::vector<TableRecord> records(PRT_MAX_RECORDS, TableRecord{"M", "P", 0});
    EXPECT_TRUE(Decode(ScramblePrinterTable(records)).ok);
    records.push_back(records.back());
    EXPECT_FALSE(Decode(ScramblePrinterTable(records)).ok);
}

} // namespace
