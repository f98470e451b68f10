// Test helper: writes printer tables in the scrambled ConfigBlob form the installer stores, so
// that tests can hand the monitor tables of their own. Written from the table format itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TableRecord {
    std::string maker;
    std::string model;
    uint8_t modeByte; // 0 → transfer mode 1, anything else → 8
};

// The records with every byte scrambled by its own key, before the pass over the whole body.
std::vector<uint8_t> EncodeTableBody(const std::vector<TableRecord> &records);
// The payload of a body: the whole-body pass, the check byte and the scrambled inner key.
std::vector<uint8_t> WrapTableBody(std::vector<uint8_t> body);
// Both steps.
std::vector<uint8_t> ScramblePrinterTable(const std::vector<TableRecord> &records);
// The whole registry value: FILETIME then the payload.
std::vector<uint8_t> MakeConfigBlob(const std::vector<TableRecord> &records);
