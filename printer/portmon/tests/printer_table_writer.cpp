/*
 * Encodes records into the byte form that the table reader takes, in two passes. The first writes
 * each record as model, mode byte and maker, scrambling byte by byte; the second masks the whole
 * body and appends a check byte and the masked inner key. Key positions run on from record to
 * record, so records cannot be encoded separately and joined.
 */
#include "printer_table_writer.h"
#include "../printer_table_keys.h"

namespace {

// A repeating key that remembers its position; the text must not be empty, since next() divides by
// its length.
struct Key {
    std::string text;
    size_t pos = 0;
    uint8_t next() {
        uint8_t c = (uint8_t)text[pos];
        pos = (pos + 1) % text.size();
        return c;
    }
};

uint8_t Encode(uint8_t plain, Key &key) {
    return (uint8_t)(~plain ^ key.next());
}

void PutField(std::vector<uint8_t> &body, const std::string &text, Key &checkKey, Key &textKey) {
    uint8_t sum = 0;
    for (char c : text)
        sum = (uint8_t)(sum + (uint8_t)c);
    body.push_back(Encode(sum, checkKey));
    for (char c : text)
        body.push_back(Encode((uint8_t)c, textKey));
    body.push_back(Encode(0, textKey));
    size_t k = text.size() + 1;
    // Padding is 1 to 8 bytes, never 0: "EPSON" has k = 6 and gets 2. It uses up no key
    // characters.
    size_t padding = (k / 8 + 1) * 8 - k;
    for (size_t i = 0; i < padding; i++)
        body.push_back((uint8_t)(0xA5 ^ i)); // padding is never decoded
}

} // namespace

std::vector<uint8_t> EncodeTableBody(const std::vector<TableRecord> &records) {
    Key maker{PRT_MAKER_KEY}, model{PRT_MODEL_KEY}, mode{PRT_MODE_KEY}, check{PRT_CHECK_KEY};
    std::vector<uint8_t> body;
    for (const TableRecord &r : records) {
        PutField(body, r.model, check, model);
        body.push_back(Encode(r.modeByte, mode));
        PutField(body, r.maker, check, maker);
    }
    return body;
}

std::vector<uint8_t> WrapTableBody(std::vector<uint8_t> body) {
    static const uint8_t inner[8] = {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE};
    uint8_t sum = 0;
    // The sum is taken before masking, so a reader must unmask the body before checking it.
    for (uint8_t b : body)
        sum = (uint8_t)(sum + b);
    Key payload{PRT_PAYLOAD_KEY};
    for (size_t i = 0; i < body.size(); i++)
        body[i] = (uint8_t)(body[i] ^ inner[i % 8] ^ payload.next());
    body.push_back(sum);
    // Restarting the key lets a reader recover the inner key first, whatever the body's length.
    payload.pos = 0;
    for (int j = 0; j < 8; j++)
        body.push_back((uint8_t)(inner[j] ^ payload.next()));
    return body;
}

std::vector<uint8_t> ScramblePrinterTable(const std::vector<TableRecord> &records) {
    return WrapTableBody(EncodeTableBody(records));
}

std::vector<uint8_t> MakeConfigBlob(const std::vector<TableRecord> &records) {
    std::vector<uint8_t> blob = {0x00, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01};
    std::vector<uint8_t> payload = ScramblePrinterTable(records);
    blob.insert(blob.end(), payload.begin(), payload.end());
    return blob;
}
