// A simulated offline download board for end-to-end tests, written from the board protocol.
//
// It owns the master side of a PtyPair and runs in a thread of its own. The board listens at
// 115200 baud. Once it is switched on it answers the probe byte 0xAA; then it serves frames
//   46 B9 6A 00 09 cmd family arg crcLo crcHi 16                       (commands)
//   46 B9 6A Lhi Llo flag 00 00 addrHi addrLo cntHi cntLo data crcLo crcHi 16   (program frames)
// whose CRC-16/MODBUS covers everything from the 0x6A to the last byte before the CRC. Frames
// without the header, with a bad CRC or without their 0x16 are ignored, and so is every byte sent
// at another line rate. Commands: 0x80 (arguments 0xF3 and 0xF1: synchronise), 0x0C (firmware
// version), 0x0E (second-area flag and capacity in K), 0x84 (erase both areas), 0x86 (the second
// area takes the program frames that follow, on a board that has one). Program frames are answered
// with reply byte 3 = 0x80.
//
// Replies: [46 B9] 68 Lhi Llo payload crcLo crcHi 16 (CRC of 68..payload), L counting 68..16.
// The board answers its frames one after another: an answer never overtakes the answer to an
// earlier frame, so the frames that come while an answer is held back (a late answer) are answered
// right behind it, in the same write.
//
// The board has two memory areas of 64 KB addressed by image address. It also checks what it got
// as the board's own firmware would (the oracle): the config record's CRC, the download limit
// counter and the block CRC table against the code it holds.
#pragma once

#include "peers/pty_pair.h"
#include "peers/tool_line.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

struct BoardModel {
    int powerOnAfterProbes = 0;   // probes that go unanswered before the board is on; -1: never on
    uint8_t capacityK = 52;       // 0x0E reply byte 5
    bool secondArea = false;      // 0x0E reply byte 4 (not 0)
    uint8_t version = 0x14;       // 0x0C reply byte 4: firmware 1.4
    bool headerOnReplies = false; // 46 B9 before every reply
    // The board fills each reply's payload with 0 up to this many bytes (a board that answers in
    // frames of one length); the bytes the tool does not read are the board's own.
    size_t replyPayloadAtLeast = 0;
    uint8_t oldContent = 0x5A; // what the areas hold before the first erase
    std::chrono::milliseconds eraseTime{5};
};

// Frame kinds for fault rules: a command byte, or one of these.
inline constexpr int kBoardProgramFrame = 0x100;
inline constexpr int kBoardProbe = 0x101;
inline constexpr int kBoardAnyAnswer = 0x102; // the n-th answer of any kind

enum class BoardFault {
    NoAnswer, // the frame is taken but not answered
    BadCrc,   // answered with a CRC that does not match
    Refuse,   // a program frame answered with byte 3 = 0x81 (good CRC), its data not stored
    Late      // answered, but only `after` the frame came: once the tool's wait for it has run out
};

struct BoardFaultRule {
    int kind = kBoardProgramFrame;
    int occurrence = 1; // 1-based, counted per kind
    BoardFault fault = BoardFault::NoAnswer;
    std::chrono::milliseconds after{0}; // Late: how long the answer is held back
};

struct BoardFrame {
    std::vector<uint8_t> bytes; // from 0x6A to 0x16
    bool crcOk = false;
    int kind = 0;            // command byte or kBoardProgramFrame
    uint8_t flag = 0;        // program frames: byte 3 after 0x6A (0x30 retry, else 0x00)
    uint32_t address = 0;    // program frames
    uint32_t count = 0;      // program frames
    int area = 0;            // program frames: the area written
    bool answered = false;   // a reply was sent
    bool answerHeld = false; // it came while the answer to an earlier frame was still held back
};

struct BoardOracle {
    bool recordCrcOk = false;
    int32_t limit = -1; // -1: the counter is not a well-formed run of one-bits
    std::string modelName;
    uint8_t chipCode = 0;
    uint8_t chipSubcode = 0;
    uint8_t optionByte = 0;
    uint32_t rangeEnd = 0;
    int blocksChecked = 0;
    std::vector<int> badBlocks; // block CRC table entries that do not match the code held
};

class OfflineBoard {
  public:
    OfflineBoard(PtyPair &line, BoardModel model = {}, std::vector<BoardFaultRule> faults = {});
    ~OfflineBoard();
    OfflineBoard(const OfflineBoard &) = delete;
    OfflineBoard &operator=(const OfflineBoard &) = delete;

    std::vector<uint8_t> area(int index) const; // 64 KB each
    // The code buffer as far as the board holds it: 0..0xABFF and 0xAC00..0xCBFF from the first
    // area (one-area board), or 0xAC00..0xF3FF from the second area.
    std::vector<uint8_t> heldCode() const;
    uint32_t heldCodeEnd() const;
    BoardOracle oracle() const;

    std::vector<BoardFrame> frames() const;
    std::vector<BoardFrame> framesOfKind(int kind) const;
    size_t probes() const;           // 0xAA bytes received before the first command frame
    size_t ignoredBytes() const;     // bytes outside frames the board does not take (stray 0xAA too)
    size_t ignoredFrames() const;    // frames without header, CRC or end byte
    size_t bytesAtWrongRate() const; // bytes sent while the tool's line did not run at 115200

  private:
    void run();
    void onBytes(const std::vector<uint8_t> &bytes);
    void onFrame(const std::vector<uint8_t> &frame);
    struct Answer {
        bool send = false;
        bool spoil = false; // sent with a CRC that does not match
        std::chrono::milliseconds late{0};
        std::vector<uint8_t> payload;
    };
    // The faults the rules give the n-th frame of a kind: a late answer, and the last other fault.
    struct Faults {
        bool faulty = false;
        BoardFault fault = BoardFault::NoAnswer;
        std::chrono::milliseconds late{0};
    };
    // Counts the frame of `kind` and gives the faults the rules name for it (mutex held).
    Faults faultsFor(int kind);
    // The answer to give with `payload` (none for an empty one), also counted as an answer (mutex held).
    Answer answerFor(std::vector<uint8_t> payload, Faults faults);
    // Queues the answer behind those not yet written; sendDue writes all that are due in one piece.
    void reply(const Answer &answer);
    void sendDue();

    PtyPair &line_;
    ToolLine tool_;
    BoardModel model_;
    std::vector<BoardFaultRule> faults_;
    std::thread thread_;
    std::atomic<bool> quit_{false};

    mutable std::mutex mutex_;
    std::array<std::vector<uint8_t>, 2> areas_;
    int writeArea_ = 0;
    bool synced_ = false; // a command frame came: probe bytes are no longer answered
    size_t probes_ = 0;
    size_t ignored_bytes_ = 0;
    size_t ignored_frames_ = 0;
    size_t wrong_rate_ = 0;
    std::vector<BoardFrame> frames_;
    std::array<int, 0x103> kind_counts_{};
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
    };
    std::deque<Outgoing> outgoing_; // answers not yet written, in the order they go out (thread only)

    // Frame assembly (thread only).
    std::vector<uint8_t> partial_; // from 0x6A
    int header_ = 0;               // header bytes seen (0, 1 after 0x46, 2 after 46 B9)
    std::chrono::steady_clock::time_point partial_start_;
};

} // namespace peers
