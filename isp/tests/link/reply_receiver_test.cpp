// The reply receiver against well-formed and malformed frames, whole or split over receive events.
#include "link/crc16.h"
#include "link/reply_receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace isp;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// 68 L L payload sum 16
Bytes boot(const Bytes &payload) {
    // The declared length counts the whole frame: three leading bytes, the payload, the sum and
    // the end byte. A payload of one byte gives 6.
    const int L = static_cast<int>(payload.size()) + 5;
    Bytes f = {0x68, static_cast<uint8_t>(L >> 8), static_cast<uint8_t>(L & 0xFF)};
    f.insert(f.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(0x16);
    return f;
}

// 68 L L payload crcLo crcHi 16
Bytes crc_frame(const Bytes &payload) {
    // One more than in boot() because the check value takes two bytes; it covers the three leading
    // bytes as well as the payload.
    const int L = static_cast<int>(payload.size()) + 6;
    Bytes f = {0x68, static_cast<uint8_t>(L >> 8), static_cast<uint8_t>(L & 0xFF)};
    f.insert(f.end(), payload.begin(), payload.end());
    const auto crc = crc16_modbus(f.data(), f.size());
    f.push_back(crc[0]);
    f.push_back(crc[1]);
    f.push_back(0x16);
    return f;
}

// 5A A5 L L payload sH sL 16
Bytes demo(const Bytes &payload) {
    // Four leading bytes, two sum bytes and the end byte make 7, so the two-byte payload of
    // kDemoReply gives a frame of 9.
    const int L = static_cast<int>(payload.size()) + 7;
    Bytes f = {0x5A, 0xA5, static_cast<uint8_t>(L >> 8), static_cast<uint8_t>(L & 0xFF)};
    f.insert(f.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(static_cast<uint8_t>(sum >> 8));
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(0x16);
    return f;
}

// Takes the frame by value, so shared constants such as kStatus stay intact; at() throws if the
// position lies outside the frame.
Bytes with_byte(Bytes f, size_t pos, uint8_t v) {
    f.at(pos) = v;
    return f;
}

const Bytes kHeader = {0x46, 0xB9};
const Bytes kStatus = boot({0x80});         // 68 00 06 80 EE 16
// 285 is 0x011D, so this frame also exercises the high length byte, which is 0 in the other good
// frames.
const Bytes kLong = boot(Bytes(280, 0x33)); // L = 285
const Bytes kDemoReply = demo({0xB0, 0x00});

enum Mode { kBoot, kBootHeader, kCrc, kDemoMode };

// One row of the table: the receiver setup, the receive events in order, and the state expected
// once they have all been handled. The flags use -1 for set and 0 for clear.
struct Case {
    std::string name;
    Mode mode;
    bool armed;
    std::vector<Bytes> events;
    int reply_ok, demo_reply_ok, reply_error;
    int rx_count; // -1: not checked
    // Compared from position 0 over its own length only; an empty value checks nothing in the
    // buffer.
    Bytes buffer_start;
    bool flush = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of a dump of the bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// A failed boot loader sum sets reply_error and leaves the count at 0, while a failed CRC sets it
// but keeps the 8 bytes stored, and the error stays set even after a later good reply. Demo frames
// are accepted without arming. A byte after 5A that is not A5 is used up, so 5A 5A A5 misses the
// start.
std::vector<Case> cases() {
    std::vector<Bytes> one_by_one;
    for (uint8_t b : kLong)
        one_by_one.push_back({b});
    std::vector<Bytes> demo_by_byte;
    for (uint8_t b : kDemoReply)
        demo_by_byte.push_back({b});
    // The largest length is bracketed by two tests: 0x012E = 302 is refused here, while the flood
    // test further down has a frame of 0x012D = 301 collected to its end. Rows that leave out the
    // last field expect no flush.
    return {
        {"status reply", kBoot, true, {kStatus}, -1, 0, 0, 6, kStatus},
        {"echoes before the reply are dropped",
         kBoot,
         true,
         {cat({{0x7F, 0x7F, 0x00}, kStatus})},
         -1,
         0,
         0,
         6,
         kStatus},
        {"bad sum", kBoot, true, {with_byte(kStatus, 4, 0xEF)}, 0, 0, -1, 0, {}},
        {"bad end byte", kBoot, true, {with_byte(kStatus, 5, 0x17)}, 0, 0, 0, 0, {}},
        {"not armed: consumed and dropped", kBoot, false, {kStatus}, 0, 0, 0, 0, {}},
        {"header then reply", kBootHeader, true, {cat({kHeader, kStatus})}, -1, 0, 0, 6, kStatus},
        {"wrong header", kBootHeader, true, {cat({{0x46, 0x47, 0xB9}, kStatus})}, 0, 0, 0, 0, {}},
        {"reply without its header", kBootHeader, true, {kStatus}, 0, 0, 0, 0, {}},
        {"L too big", kBoot, true, {{0x68, 0x01, 0x2E, 0x80, 0x00, 0x16}}, 0, 0, 0, 0, {}},
        {"L too small", kBoot, true, {{0x68, 0x00, 0x02, 0x16}}, 0, 0, 0, 0, {}},
        {"L zero", kBoot, true, {{0x68, 0x00, 0x00, 0x80, 0xEE, 0x16}}, 0, 0, 0, 0, {}},
        {"resynchronises after an impossible length",
         kBoot,
         true,
         {cat({{0x68, 0x7F, 0x7F}, kStatus})},
         -1,
         0,
         0,
         6,
         kStatus},
        {"split one byte per event", kBoot, true, one_by_one, -1, 0, 0, static_cast<int>(kLong.size()),
         Bytes(kLong.begin(), kLong.begin() + 10)},
        {"split header and body",
         kBootHeader,
         true,
         {{0x46}, {0xB9, 0x68}, {0x00, 0x06}, {0x80, 0xEE, 0x16}},
         -1,
         0,
         0,
         6,
         kStatus},
        {"two frames in one event: the second is stored behind",
         kBoot,
         true,
         {cat({kStatus, boot({0x81})})},
         -1,
         0,
         0,
         12,
         kStatus},
        {"crc reply", kCrc, true, {crc_frame({0x86, 0x01})}, -1, 0, 0, 8, crc_frame({0x86, 0x01})},
        {"bad crc stays in the buffer",
         kCrc,
         true,
         {with_byte(crc_frame({0x86, 0x01}), 5, 0x00)},
         0,
         0,
         -1,
         8,
         {0x68, 0x00, 0x08, 0x86}},
        {"bad crc does not block the reply read with it",
         kCrc,
         true,
         {cat({with_byte(crc_frame({0x86, 0x01}), 5, 0x00), {0x46, 0xB9}, crc_frame({0x80, 0x02})})},
         -1,
         0,
         -1,
         8,
         crc_frame({0x80, 0x02})},
        {"bad crc does not block the next reply",
         kCrc,
         true,
         {with_byte(crc_frame({0x86, 0x01}), 5, 0x00), {0x00, 0x11}, crc_frame({0x80, 0x02})},
         -1,
         0,
         -1,
         8,
         crc_frame({0x80, 0x02})},
        {"good crc reply keeps what follows behind it",
         kCrc,
         true,
         {cat({crc_frame({0x86, 0x01}), crc_frame({0x80, 0x02})})},
         -1,
         0,
         0,
         16,
         crc_frame({0x86, 0x01})},
        {"demo reply", kDemoMode, true, {kDemoReply}, 0, -1, 0, 9, kDemoReply},
        {"demo reply byte by byte", kDemoMode, false, demo_by_byte, 0, -1, 0, 9, kDemoReply},
        {"demo bad sum", kDemoMode, true, {with_byte(kDemoReply, 6, 0x00)}, 0, 0, 0, 0, {}},
        {"demo bad end byte flushes",
         kDemoMode,
         true,
         {with_byte(kDemoReply, 8, 0x00)},
         0,
         0,
         0,
         0,
         {},
         true},
        {"a second 5A is not the A5", kDemoMode, true, {cat({{0x5A}, kDemoReply})}, 0, 0, 0, -1, {}},
        {"stray A5 and a lone 5A",
         kDemoMode,
         true,
         {cat({{0xA5, 0x5A, 0x00}, kDemoReply})},
         0,
         -1,
         0,
         9,
         kDemoReply},
        {"demo L too big", kDemoMode, true, {{0x5A, 0xA5, 0x02, 0x00, 0x16}}, 0, 0, 0, 0, {}},
        {"demo after noise with a 5A",
         kDemoMode,
         true,
         {cat({{0x00, 0x11}, kDemoReply})},
         0,
         -1,
         0,
         9,
         kDemoReply},
    };
}

class ReplyReceiverTable : public ::testing::TestWithParam<Case> {};

TEST_P(ReplyReceiverTable, Outcome) {
    const Case &c = GetParam();
    // Each row starts from a fresh state, and its mode sets at most one of the three mode flags;
    // kBoot leaves them all clear.
    ReceiveState s;
    s.receiver_armed = c.armed ? -1 : 0;
    s.frame_header = c.mode == kBootHeader ? -1 : 0;
    s.crc_mode = c.mode == kCrc ? -1 : 0;
    s.demo_mode = c.mode == kDemoMode ? -1 : 0;
    // Collected with OR over the events, since the flush request may come from any one of them.
    bool flushed = false;
    for (const auto &e : c.events)
        flushed |= receive_bytes(s, e).flush_port_input;
    EXPECT_EQ(s.reply_ok, c.reply_ok);
    EXPECT_EQ(s.demo_reply_ok, c.demo_reply_ok);
    EXPECT_EQ(s.reply_error, c.reply_error);
    if (c.rx_count >= 0) {
        EXPECT_EQ(s.rx_count, c.rx_count);
    }
    for (size_t i = 0; i < c.buffer_start.size(); ++i)
        EXPECT_EQ(s.rx_buffer[i], c.buffer_start[i]) << "position " << i;
    EXPECT_EQ(flushed, c.flush);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// "L too big" becomes L_too_big, and two rows must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Frames, ReplyReceiverTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string n;
                             for (char ch : info.param.name)
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

// The long frame fills 285 places and the status reply only 6, so whatever the reset fails to
// clear shows up from position 6 on.
TEST(ReplyReceiver, NewFrameStartsFromAClearedBuffer) {
    ReceiveState s;
    s.receiver_armed = -1;
    receive_bytes(s, kLong);
    ASSERT_EQ(s.reply_ok, -1);
    // receiver_armed is not set again here, yet the next reply is accepted, so the reset has to
    // leave the receiver armed.
    reset_for_new_reply(s);
    receive_bytes(s, kStatus);
    EXPECT_EQ(s.reply_ok, -1);
    EXPECT_EQ(s.rx_count, 6);
    for (size_t i = 6; i < s.rx_buffer.size(); ++i)
        ASSERT_EQ(s.rx_buffer[i], 0) << "stale byte at " << i;
}

TEST(ReplyReceiver, CountSaturatesAndNothingIsWrittenPastTheBuffer) {
    ReceiveState s;
    s.receiver_armed = -1;
    // A frame declaring 301 bytes whose last byte is never its end byte, followed by a flood.
    Bytes flood = {0x68, 0x01, 0x2D};
    // The 40000 bytes arrive in a single event. 0x55 is neither 0x68 nor 0x16, so the flood can
    // neither end the frame nor start another.
    flood.resize(40000, 0x55);
    receive_bytes(s, flood);
    EXPECT_EQ(s.rx_count, 0); // judged at 301 bytes: no end byte, dropped; the rest is lost with it
    // Bytes keep arriving behind a good reply until the next sender flushes: counted, not stored.
    receive_bytes(s, kStatus);
    ASSERT_EQ(s.reply_ok, -1);
    // 6 + 40 x 1000 = 40006 would pass 32767, the top of a signed 16-bit count; the count must
    // stop there instead of wrapping.
    for (int i = 0; i < 40; ++i)
        receive_bytes(s, Bytes(1000, 0x7F));
    EXPECT_EQ(s.rx_count, 32767);
    EXPECT_EQ(s.reply_ok, -1);
    EXPECT_EQ(s.rx_buffer[0], 0x68);
}

TEST(ReplyReceiver, GoodReplyClearsHeaderFlagsAndStaysForTheSender) {
    ReceiveState s;
    s.receiver_armed = -1;
    s.frame_header = -1;
    receive_bytes(s, cat({kHeader, kStatus}));
    EXPECT_EQ(s.reply_ok, -1);
    EXPECT_EQ(s.rx_header1_seen, 0);
    EXPECT_EQ(s.rx_header2_seen, 0);
    // Later bytes are appended behind the frame; it is judged again and stays good.
    receive_bytes(s, Bytes{0x7F});
    EXPECT_EQ(s.reply_ok, -1);
    // Six frame bytes plus the one behind them; the two header bytes are not counted.
    EXPECT_EQ(s.rx_count, 7);
}

} // namespace
