// The simulated boot loader on its own, driven by hand-written frames from the tool's side of the
// line, so that the end-to-end tests can trust it.
#include "peers/boot_loader_chip.h"
#include "support/tool_end.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace peers {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

using ToolEnd = qvx_test::ToolEnd;

// Bursts of 0x7F, as the tool's handshake sends them, until the chip answers.
Bytes wakeUp(ToolEnd &tool) {
    for (int i = 0; i < 50; ++i) {
        tool.send({0x7F, 0x7F});
        Bytes r = tool.receive(20ms);
        if (!r.empty())
            return r;
    }
    return {};
}

Bytes reply(uint8_t cmd, Bytes payload = {}) {
    Bytes f = {0x68, 0, 0, cmd};
    f.insert(f.end(), payload.begin(), payload.end());
    f[2] = uint8_t(f.size() + 2);
    unsigned s = 0;
    for (uint8_t b : f)
        s += b;
    f.push_back(uint8_t(s));
    f.push_back(0x16);
    return f;
}

// A command frame: 6A, length, command, arguments, 8-bit sum, 16.
Bytes command(uint8_t cmd, Bytes args = {}) {
    Bytes f = {0x6A, 0, uint8_t(args.size() + 6), cmd};
    f.insert(f.end(), args.begin(), args.end());
    unsigned s = 0;
    for (uint8_t b : f)
        s += b;
    f.push_back(uint8_t(s));
    f.push_back(0x16);
    return f;
}

TEST(BootLoaderChip, AnswersTheBurstWithItsStatusFrame) {
    PtyPair pty;
    ChipModel m;
    m.clockHz = 11059326; // mean count 5360
    m.version = 0x28;
    m.options = 0xED;
    m.chipCode = 0xF1;
    m.subcode = 0x05;
    m.flashSizeCode = 1;
    BootLoaderChip chip(pty, m);
    ToolEnd tool(pty);
    // The run command a Stop sends to an idle line is not a burst.
    tool.send({0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16});
    EXPECT_TRUE(tool.receive(50ms).empty());
    Bytes s = wakeUp(tool);
    ASSERT_GE(s.size(), 28u);
    s.resize(28);
    EXPECT_EQ(s[0], 0x68);
    EXPECT_EQ(s[2], 28);
    unsigned sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += s[4 + 2 * i] * 256 + s[5 + 2 * i];
    EXPECT_EQ(sum, 8u * 5360);
    EXPECT_EQ(Bytes(s.begin() + 20, s.begin() + 26), (Bytes{0x28, 'C', 0xED, 0xF1, 0x05, 0x01}));
    unsigned check = 0;
    for (int i = 0; i < 26; ++i)
        check += s[i];
    EXPECT_EQ(s[26], uint8_t(check));
    EXPECT_EQ(s[27], 0x16);
    EXPECT_FALSE(chip.running());
}

TEST(BootLoaderChip, ServesCommandsAtItsRate) {
    PtyPair pty;
    BootLoaderChip chip(pty);
    ToolEnd tool(pty);
    ASSERT_FALSE(wakeUp(tool).empty());
    tool.receive(30ms); // the rest of a burst's answer, if any
    EXPECT_EQ(tool.exchange({0x6A, 0x00, 0x06, 0x80, 0xF0, 0x16}),
              (Bytes{0x68, 0x00, 0x06, 0x80, 0xEE, 0x16}));
    Bytes opt = tool.exchange({0x6A, 0x00, 0x06, 0x50, 0xC0, 0x16});
    ASSERT_EQ(opt.size(), 16u);
    EXPECT_EQ(opt[11], 0x28);
    EXPECT_EQ(opt[12], 'C');
    EXPECT_EQ(opt[13], 0xEF);

    // Erase 4 sectors, program 3 bytes at 0x0101, write the options.
    Bytes image(0x10000, 0x00);
    chip.setFlash(image);
    EXPECT_EQ(tool.exchange(command(0x84, {0x04})), reply(0x84));
    Bytes prog = {0x6A, 0x00, 15, 0x00, 0, 0, 0x01, 0x01, 0x00, 0x03, 0x11, 0x22, 0x33};
    unsigned s = 0;
    for (uint8_t b : prog)
        s += b;
    prog.push_back(uint8_t(s));
    prog.push_back(0x16);
    EXPECT_EQ(tool.exchange(prog), reply(0x80, {0x66}));
    Bytes flash = chip.flash();
    EXPECT_EQ(flash[0x0100], 0xFF);
    EXPECT_EQ(flash[0x0101], 0x11);
    EXPECT_EQ(flash[0x0103], 0x33);
    EXPECT_EQ(flash[0x07FF], 0xFF);
    EXPECT_EQ(flash[0x0800], 0x00); // beyond the erased sectors
    EXPECT_EQ(tool.exchange(command(0x8D, {0xED, 0xFF, 0xFD})), reply(0x8D));
    EXPECT_EQ(chip.options(), 0xED);
    ASSERT_EQ(chip.optionReloads().size(), 1u);
    // A frame with a bad sum gets no answer; the run command gets none either and ends the loader.
    EXPECT_TRUE(tool.exchange({0x6A, 0x00, 0x06, 0x80, 0xF1, 0x16}, 60ms).empty());
    EXPECT_TRUE(tool.exchange({0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16}, 60ms).empty());
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip.running(); }));
    EXPECT_TRUE(tool.exchange({0x6A, 0x00, 0x06, 0x80, 0xF0, 0x16}, 60ms).empty());
    EXPECT_EQ(chip.framesOfKind(0x80).size(), 2u);
}

TEST(BootLoaderChip, HearsNothingAtAnotherRateAndFollowsTheSwitch) {
    PtyPair pty;
    BootLoaderChip chip(pty); // 11.0592 MHz
    ToolEnd tool(pty);
    tool.setRate(9600);
    std::this_thread::sleep_for(100ms); // longer than the chip's memory of earlier rates
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(tool.exchange({0x7F, 0x7F}, 20ms).empty());
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip.garbledBytesIn() > 0; }));
    tool.setRate(1200);
    ASSERT_FALSE(wakeUp(tool).empty());
    tool.receive(30ms);

    // Baud switch to 9600 (36 counts): sent at 1200, answered at 9600.
    std::this_thread::sleep_for(30ms);
    tool.send({0x6A, 0x00, 0x0B, 0x8E, 0xFF, 0xDC, 0x00, 0x48, 0x17, 0x3D, 0x16});
    std::this_thread::sleep_for(2ms);
    tool.setRate(9600);
    EXPECT_EQ(tool.receive(3000ms), reply(0x8E));
    EXPECT_NEAR(chip.chipRate(), 9600, 10);
    EXPECT_EQ(tool.exchange({0x6A, 0x00, 0x06, 0x80, 0xF0, 0x16}),
              (Bytes{0x68, 0x00, 0x06, 0x80, 0xEE, 0x16}));
    // The tool back at 1200 hears only garbage from the chip at 9600.
    tool.setRate(1200);
    Bytes g = tool.exchange({0x6A, 0x00, 0x06, 0x80, 0xF0, 0x16}, 100ms);
    EXPECT_TRUE(g.empty() || g[0] != 0x68);
}

TEST(BootLoaderChip, BaudTestAnswersAtTheNewRateAndReturns) {
    PtyPair pty;
    ChipFaults faults;
    faults.refusedRates = {57600};
    ChipModel m;
    m.clockHz = 22118400;
    BootLoaderChip chip(pty, m, faults);
    ToolEnd tool(pty);
    ASSERT_FALSE(wakeUp(tool).empty());
    tool.receive(30ms);
    auto testFrame = [](int count) {
        int reload = 0x10000 - count;
        Bytes f = {0x6A,
                   0x00,
                   0x0C,
                   0x8F,
                   uint8_t(reload >> 8),
                   uint8_t(reload),
                   uint8_t(255 - (reload >> 8)),
                   uint8_t(std::min(2 * (256 - (reload & 0xFF)), 254)),
                   40,
                   0x80};
        unsigned s = 0;
        for (uint8_t b : f)
            s += b;
        f.push_back(uint8_t(s));
        f.push_back(0x16);
        return f;
    };
    tool.send(testFrame(12)); // 57600: refused
    std::this_thread::sleep_for(2ms);
    tool.setRate(57600);
    EXPECT_TRUE(tool.receive(150ms).empty());
    // The tool stays at a rate a while before it writes there, and closes its port after writing.
    tool.setRate(1200);
    std::this_thread::sleep_for(30ms);
    tool.send(testFrame(6)); // 115200
    std::this_thread::sleep_for(2ms);
    tool.setRate(115200);
    EXPECT_EQ(tool.receive(3000ms), reply(0x8F));
    tool.setRate(1200);
    EXPECT_EQ(tool.exchange({0x6A, 0x00, 0x06, 0x80, 0xF0, 0x16}),
              (Bytes{0x68, 0x00, 0x06, 0x80, 0xEE, 0x16}));
}

TEST(BootLoaderChip, FaultsAndTheFrameHeader) {
    PtyPair pty;
    ChipModel m;
    m.headerCapable = true;
    ChipFaults faults;
    faults.rules = {{0x80, 2, Fault::NoAnswer}, {0x80, 3, Fault::BadSum}, {0x80, 5, Fault::Vanish}};
    BootLoaderChip chip(pty, m, faults);
    ToolEnd tool(pty);
    ASSERT_FALSE(wakeUp(tool).empty());
    tool.receive(30ms);
    Bytes c80 = {0x46, 0xB9, 0x6A, 0x00, 0x06, 0x80, 0xF0, 0x16};
    // Without the header the chip that asked for it does not listen.
    EXPECT_TRUE(tool.exchange(Bytes(c80.begin() + 2, c80.end()), 60ms).empty());
    EXPECT_EQ(tool.exchange(c80), (Bytes{0x46, 0xB9, 0x68, 0x00, 0x06, 0x80, 0xEE, 0x16}));
    EXPECT_TRUE(tool.exchange(c80, 60ms).empty());                                          // 2nd: dropped
    EXPECT_EQ(tool.exchange(c80), (Bytes{0x46, 0xB9, 0x68, 0x00, 0x06, 0x80, 0xEF, 0x16})); // 3rd: bad sum
    EXPECT_FALSE(tool.exchange(c80).empty());
    EXPECT_TRUE(tool.exchange(c80, 60ms).empty()); // 5th: gone
    EXPECT_TRUE(tool.exchange(c80, 60ms).empty());
    chip.powerOn();
    EXPECT_FALSE(wakeUp(tool).empty());
}

} // namespace
} // namespace peers
