// Every answer time-out, pause and count of tries the tool keeps, in one place. The chip's boot
// loader, the ISP DEMO program and the offline board were all timed against these values; change
// one only with the peer it serves in mind. Each name ends in its unit (Ms, Us, Bits, Loops, Baud,
// Passes) or counts tries, sends, calls, cycles or steps.
//
// Two answer times are not constants but tables of the line: a program frame's answer time by chip
// clock and rate (answerTimeoutMs, link/program_frames.h) and the ISP DEMO probe wait by rate
// (demo_probe_wait_ms, download/demo_chip_code.h).
#pragma once

#include <cstdint>

namespace isp::timing {

// ---- The window's timers: interval at creation ------------------------------------------------
// Timer1, Timer6, Timer7 and Timer8 are gates whose every wait sets its own interval (the answer
// times below); the value here only stands until the first wait.
inline constexpr int kTimer1Ms = 1000;            // board answer wait
inline constexpr int kTimer6Ms = 200;             // delay_ms
inline constexpr int kTimer7Ms = 200;             // answer wait of commands and program frames
inline constexpr int kTimer8Ms = 200;             // answer wait of the baud switch
inline constexpr int kDeferredSaveMs = 500;       // Timer3: a burst of settings changes is saved once
inline constexpr int kFailureUnloadMs = 500;      // Timer4: unload after a frame failed while closing
inline constexpr int kConnectHintsMs = 4000;      // Timer9: no chip yet: show what to try
inline constexpr int kCountdownStepMs = 1000;     // Timer10: one second of the Re-Download countdown
inline constexpr int kEditConfirmationMs = 20000; // Timer11: a confirmed buffer edit lapses
inline constexpr int kBeepPauseMs = 150;          // Timer_beep: beeps of beep_times stay apart
inline constexpr int kDeferredUnloadMs = 500;     // TimerUnload: a close unloads after the Stop ran

// ---- The output-queue wait (window/waits.cpp) ---------------------------------------------------
// A byte leaves a UART in about a millisecond at 9600 baud and 87 us at 115200, below the event
// loop's timer resolution: a long queue is napped on in the event loop until this long before it
// drains, the rest is slept without a timer and its last stretch spun over (link/line_queue.h).
inline constexpr int64_t kQueueNapMarginUs = 2000;
// Events are delivered when the wait starts and this often while it spins.
inline constexpr int64_t kQueueEventsEveryUs = 500;
// The longest single nap; the queue count is read again after it.
inline constexpr int64_t kQueueLongestNapMs = 1000;

// ---- The serial control's drain before a close or a cleared output queue (link/comm_control) ---
// Twice the time the queued bytes need on the wire plus a margin, never more than the limit; a
// queue that has not drained by then is thrown away.
inline constexpr int64_t kDrainMarginUs = 100000;
inline constexpr int64_t kDrainLimitUs = 5000000;
inline constexpr int kDrainBaudWithoutSettings = 1200; // assumed when the settings name no rate
// It sleeps about as long as the queue still needs, waking this much early, and looks again at
// least every kDrainLongestSleepUs.
inline constexpr int64_t kDrainWakeEarlyUs = 50;
inline constexpr int64_t kDrainShortestSleepUs = 20;
inline constexpr int64_t kDrainLongestSleepUs = 500;

// ---- Port procedures (link/port_procedures.cpp) -------------------------------------------------
inline constexpr int kPortOpenTries = 3;  // open_port: opens until the port reports open
inline constexpr int kPortCloseTries = 3; // close_port
inline constexpr int kExitCloseTries = 2; // close_port_on_exit, after close_port at unload
// The gap before each paced program-frame byte, in bit times at the line rate (six bit times are
// about 52 us at 115200 baud), stretched when the chip's real rate lies below the nominal one.
inline constexpr double kPacedByteGapBits = 6;
// send_sum's busy-loop passes before the sum byte (send_byte pauses on Timer6 instead).
inline constexpr int64_t kSumPauseLoops = 1001;
// Passes of the empty loop calibrate_cpu_loop times at start-up (it runs one more).
inline constexpr int64_t kCalibrationPasses = 100000000;

// ---- Handshake and chip facts (link/handshake.cpp, link/chip_status.cpp) ------------------------
// Opens tried again when the port reports closed after the first; the bursts need it open.
inline constexpr int kHandshakeReopenTries = 2;
// read_options calls when the status frame was too short for the options (connect, Test Option).
inline constexpr int kOptionReadCalls = 4;
// Option read frames (0x50) per read_options, each answered within kOptionReadAnswerMs; a try
// after the first empties both queues and pauses kOptionReadRetryPauseMs first.
inline constexpr int kOptionReadTries = 3;
inline constexpr int kOptionReadAnswerMs = 900;
inline constexpr int kOptionReadRetryPauseMs = 50;

// ---- Baud negotiation (link/handshake.cpp, link/baud_negotiation.cpp) ---------------------------
inline constexpr int kBaudCandidateTries = 4; // candidates tested; a rate the port refuses is no try
inline constexpr int kBaudTestTries = 3;      // baud tests (0x8F) per candidate
inline constexpr int kBaudSwitchTries = 3;    // baud switches (0x8E) after a confirmed candidate
// The baud test goes out at the old rate after this pause; the chip answers at the candidate rate,
// where the port listens for the answer this long.
inline constexpr int kBaudTestLeadMs = 20;
inline constexpr int kBaudTestAnswerMs = 950;
// The switch goes out at 1200 baud after this pause; the answer comes at the new rate (Timer8).
inline constexpr int kBaudSwitchLeadMs = 1;
inline constexpr int kBaudSwitchAnswerMs = 800;

// ---- Boot-loader commands (link/boot_loader_commands.cpp, link/options_step.cpp) ----------------
// Every command frame built byte by byte (option read, erase, options) waits this long after
// receiver_armed is set, so the boot loader is listening again after its last reply.
inline constexpr int kCommandLeadMs = 50;
// Pause before each byte of the erase and options frames and of a paced option read.
inline constexpr int kCommandBytePauseMs = 1;
inline constexpr int kConnectExchanges = 5;  // 0x80 exchanges after the handshake (connect_chip)
inline constexpr int kConnectAnswerMs = 200; // 0x80
inline constexpr int kEraseTries = 3;        // 0x84; a Stop lets the rest follow with instant waits
inline constexpr int kEraseAnswerMs = 5000;  // the chip erases before it answers
inline constexpr int kAfterEraseMs = 100;    // pause after the erase, answered or not
inline constexpr int kOptionsFamily0Sends = 3;
inline constexpr int kOptionsFamily0AnswerMs = 50;
inline constexpr int kOptionsFamily2Series = 3; // series of up to kOptionsFamily2Sends each
inline constexpr int kOptionsFamily2Sends = 3;
inline constexpr int kOptionsFamily2AnswerMs = 500;

// ---- Range programming (link/range_programming.cpp) ---------------------------------------------
inline constexpr int kOneBlockTries = 3;  // a range that is one block
inline constexpr int kLastBlockTries = 6; // the last block of a longer range
// Failures in a row after which the rest of the range is sent paced, and after which it is given up.
inline constexpr int kUnpacedFailures = 2;
inline constexpr int kBlockFailures = 6;

// ---- ISP DEMO and the custom command (download/, link/boot_loader_commands.cpp) -----------------
inline constexpr int kDemoCommandLeadMs = 20;       // send_demo_command pauses before its 8 bytes
inline constexpr int kDemoConnectAnswerMs = 200;    // 0xB0
inline constexpr int kDemoChipCodeAnswerMs = 2000;  // 0xB5
inline constexpr int kDemoEraseAnswerMs = 5000;     // 0xB2
inline constexpr int kDemoConnectConfirmations = 3; // 0xB0 exchanges after the probe; the last counts
inline constexpr int kDemoChipCodeTries = 3;
inline constexpr int kDemoEraseTries = 3;
inline constexpr int kDemoBeforeProgramMs = 100; // after the erase, before the first program frame
// After a typed command (the custom command, the ISP DEMO pre-command) has drained, before the
// next step: a moment for the user's program to act on it before the tool talks to the loader.
inline constexpr int kUserCommandSettleMs = 20;

// ---- Offline download board (download/offline_board.cpp, download/board_programming.cpp) --------
// Probe byte cycles before a board that never answers counts as not there (tests shorten it).
inline constexpr int kBoardProbeCycles = 5001;
inline constexpr int kBoardProbeCycleMs = 3;
// Synchronising after the probe: cycles of up to kBoardSyncTriesPerCycle sends of 0x80 F3.
inline constexpr int kBoardSyncAnswerMs = 20;
inline constexpr int kBoardSyncCycles = 11;
inline constexpr int kBoardSyncTriesPerCycle = 201;
inline constexpr int kBoardQueryAnswerMs = 300; // 0x0C version, 0x0E capacity
inline constexpr int kBoardQueryTries = 4;
inline constexpr int kBoardEraseAnswerMs = 4000; // 0x84 erases the whole board
inline constexpr int kBoardEraseTries = 6;
inline constexpr int kBoardBetweenPassesTries = 6; // 0x86, answered within kBoardFrameAnswerMs
// Synchronising again between the passes: cycles of up to kBoardResyncTriesPerCycle sends of 0x80 F1.
inline constexpr int kBoardResyncAnswerMs = 50;
inline constexpr int kBoardResyncCycles = 6;
inline constexpr int kBoardResyncTriesPerCycle = 6;
inline constexpr int16_t kBoardFrameAnswerMs = 600; // board_timeout_ms: CRC program frames and 0x86
inline constexpr int kBoardBlockTries = 6;          // a 512-byte block of CRC program frames
inline constexpr int kBoardLastPartTries = 3;       // the last part of a board range

// ---- SoftICE monitor download (download/softice_download.cpp) -----------------------------------
// After the run command the chip starts the monitor: kMonitorStartSteps + 1 steps of
// kMonitorStartStepMs on Timer10 (about 6 s) before the success box.
inline constexpr int kMonitorStartSteps = 300;
inline constexpr int kMonitorStartStepMs = 20;

} // namespace isp::timing
