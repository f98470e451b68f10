// The simulated ISP DEMO program and user program on their own, driven by hand-written frames from
// the tool's side of the line, so that the end-to-end tests can trust them.
#include "peers/demo_loader_chip.h"
#include "peers/user_program.h"
#include "support/tool_end.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace peers {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using ToolEnd = qvx_test::ToolEnd;

// 5A A5 Lhi Llo body... sumHi sumLo 16, the sum over every byte before it.
Bytes demoFrame(const Bytes &body) {
    const size_t length = body.size() + 7;
    Bytes f;
    f.reserve(length);
    for (uint8_t b : {uint8_t(0x5A), uint8_t(0xA5), uint8_t(length >> 8), uint8_t(length)})
        f.push_back(b);
    for (uint8_t b : body)
        f.push_back(b);
    unsigned s = 0;
    for (uint8_t b : f)
        s += b;
    f.push_back(uint8_t(s >> 8));
    f.push_back(uint8_t(s));
    f.push_back(0x16);
    return f;
}

TEST(DemoLoaderChip, AnswersTheDemoCommandsAtItsRate) {
    PtyPair pty;
    ToolEnd tool(pty);
    DemoProgramModel model;
    model.codeHi = 0x00;
    model.codeLo = 0x58;
    model.options = 0x6B;
    DemoLoaderChip chip(pty, model);
    tool.setRate(38400);
    std::this_thread::sleep_for(20ms);

    const Bytes connect{0x5A, 0xA5, 0x00, 0x08, 0xB0, 0x01, 0xB7, 0x16};
    ASSERT_EQ(demoFrame({0xB0}), connect);
    EXPECT_EQ(tool.exchange(connect), connect); // the answer to B0 is the same eight bytes
    EXPECT_EQ(tool.exchange(demoFrame({0xB5})), demoFrame({0xB5, 0x00, 0x00, 0x58, 0x6B}));

    chip.setFlash(Bytes(0x10000, 0x00));
    EXPECT_EQ(tool.exchange(demoFrame({0xB2})), demoFrame({0xB2}));
    EXPECT_EQ(chip.flash(), Bytes(0x10000, 0xFF));

    // Program 3 bytes at 0x1234: the answer carries the 16-bit sum of the data.
    const Bytes program = demoFrame({0xB3, 0x00, 0x00, 0x12, 0x34, 0x00, 0x03, 0xF0, 0x81, 0x7E});
    EXPECT_EQ(tool.exchange(program), demoFrame({0xB3, 0x01, 0xEF}));
    EXPECT_EQ(chip.flash()[0x1234], 0xF0);
    EXPECT_EQ(chip.flash()[0x1236], 0x7E);
    ASSERT_EQ(chip.framesOfKind(kProgramFrame).size(), 1u);

    // A frame with a wrong sum, the boot loader's run command and B1: no answer.
    Bytes bad = connect;
    bad[6] ^= 1;
    EXPECT_TRUE(tool.exchange(bad, 100ms).empty());
    EXPECT_TRUE(tool.exchange({0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16}, 100ms).empty());
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip.ignoredBytes().size() >= 6; }));
    EXPECT_EQ(chip.ignoredBytes(), (Bytes{0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16}));
    EXPECT_TRUE(tool.exchange(demoFrame({0xB1}), 100ms).empty());
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip.finished(); }));
    EXPECT_TRUE(tool.exchange(connect, 100ms).empty()); // done with this chip
    chip.start();
    EXPECT_EQ(tool.exchange(connect), connect);

    // At another rate it hears garbage, and what it says is garbage to the tool.
    tool.setRate(9600);
    std::this_thread::sleep_for(60ms);
    EXPECT_TRUE(tool.exchange(connect, 100ms).empty());
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip.garbledBytesIn() >= connect.size(); }));
}

TEST(DemoLoaderChip, KnobsAndFaults) {
    PtyPair pty;
    ToolEnd tool(pty);
    DemoProgramModel model;
    model.silentProbes = 2;
    DemoLoaderChip chip(pty, model,
                        {{0xB0, 4, Fault::NoAnswer}, {0xB5, 1, Fault::ShortReply}, {0xB5, 2, Fault::BadSum}});
    tool.setRate(38400);
    std::this_thread::sleep_for(20ms);
    const Bytes connect = demoFrame({0xB0});

    EXPECT_TRUE(tool.exchange(connect, 100ms).empty());
    EXPECT_TRUE(tool.exchange(connect, 100ms).empty());
    EXPECT_EQ(tool.exchange(connect), connect);
    EXPECT_TRUE(tool.exchange(connect, 100ms).empty()); // the fourth B0 is missed
    EXPECT_EQ(tool.exchange(connect), connect);
    // Too short for bytes 6..8: 5A A5 00 0A B5 00 40 sH sL 16.
    EXPECT_EQ(tool.exchange(demoFrame({0xB5})), demoFrame({0xB5, 0x00, 0x40}));
    Bytes badSum = demoFrame({0xB5, 0x00, 0x40, 0x05, 0xEF});
    badSum[10] += 1;
    EXPECT_EQ(tool.exchange(demoFrame({0xB5})), badSum);
    EXPECT_EQ(tool.exchange(demoFrame({0xB5})), demoFrame({0xB5, 0x00, 0x40, 0x05, 0xEF}));

    // Not started yet (a user program runs): nothing is answered.
    PtyPair other;
    ToolEnd otherTool(other);
    DemoProgramModel late;
    late.runningAtStart = false;
    DemoLoaderChip sleeping(other, late);
    otherTool.setRate(38400);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(otherTool.exchange(connect, 100ms).empty());
    sleeping.start();
    EXPECT_EQ(otherTool.exchange(connect), connect);
}

TEST(UserProgram, HandsOverOnlyAfterHearingItsCommandAtItsRate) {
    PtyPair pty;
    ToolEnd tool(pty);
    DemoProgramModel demoModel;
    demoModel.runningAtStart = false;
    DemoLoaderChip demo(pty, demoModel);
    UserProgramModel model;
    model.command = {0x12, 0x34, 0x56};
    model.rate = 9600;
    UserProgram program(pty, model, [&] {
        pty.setReader(&demo);
        demo.start();
    });

    tool.setRate(38400); // the command at a wrong rate is garbage
    std::this_thread::sleep_for(20ms);
    tool.send({0x12, 0x34, 0x56});
    EXPECT_TRUE(qvx_test::pump_until([&] { return program.garbledBytes() >= 3; }));
    EXPECT_FALSE(program.handedOver());
    EXPECT_TRUE(program.heard().empty());
    EXPECT_EQ(program.garbledBytes(), 3u);

    tool.setRate(9600);
    std::this_thread::sleep_for(60ms);
    tool.send({0x00, 0x12, 0x34});
    std::this_thread::sleep_for(10ms);
    tool.send({0x56});
    EXPECT_TRUE(qvx_test::pump_until([&] { return program.handedOver(); }));
    EXPECT_EQ(program.heard(), (Bytes{0x00, 0x12, 0x34, 0x56}));

    // The ISP DEMO program it jumped into now reads the line.
    tool.setRate(38400);
    std::this_thread::sleep_for(20ms);
    const Bytes connect = demoFrame({0xB0});
    EXPECT_EQ(tool.exchange(connect), connect);
    EXPECT_EQ(program.heard().size(), 4u);
}

} // namespace
} // namespace peers
