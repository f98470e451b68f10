/*
 * A board thread receives CRC-protected frames, programs them into two simulated 64 KB flash areas
 * and answers, with faults injected by rule. run polls the line, onBytes finds probes and frames,
 * onFrame carries out a command, and reply queues the answer in outgoing_, from which sendDue
 * writes it once it is due. The queue and the frame assembly belong to the board thread; mutex_
 * guards the areas, counters and records that tests read. After a session, oracle decodes what the
 * tool left in flash and checks its CRCs.
 */
#include "peers/offline_board.h"

#include "support/crc16_reference.h"

#include <algorithm>

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kBoardRate = 115200;
constexpr double kRateTolerancePercent = 2.0;
constexpr uint8_t kProbe = 0xAA;
constexpr uint32_t kAreaSize = 0x10000;

// A run of one-bits: whole 0xFF bytes, then at most one byte 2^m - 1, then zeros.
int32_t countOneBits(const std::vector<uint8_t> &a, uint32_t from, uint32_t size) {
    // FF FF 07 followed by zeros gives 8 + 8 + 3 = 19. Anything else after the run, such as FF 05
    // or FF 00 01, gives -1.
    int32_t count = 0;
    uint32_t i = from;
    while (i < from + size && a[i] == 0xFF) {
        count += 8;
        ++i;
    }
    if (i < from + size && a[i] != 0) {
        const uint8_t b = a[i];
        // Zero only when the ones fill the low end without a gap: 07 & 08 is 0, but 05 & 06 is 4.
        if ((b & (b + 1)) != 0)
            return -1;
        for (uint8_t v = b; v; v >>= 1)
            ++count;
        ++i;
    }
    for (; i < from + size; ++i)
        if (a[i] != 0)
            return -1;
    return count;
}

// Reads three bytes, high byte first: 01 02 03 is 0x010203.
uint32_t get24(const std::vector<uint8_t> &a, uint32_t at) {
    return (uint32_t(a[at]) << 16) | (uint32_t(a[at + 1]) << 8) | a[at + 2];
}

} // namespace

OfflineBoard::OfflineBoard(PtyPair &line, BoardModel model, std::vector<BoardFaultRule> faults)
    : line_(line), tool_(line, this), model_(model), faults_(std::move(faults)) {
    for (auto &a : areas_)
        a.assign(kAreaSize, model_.oldContent);
    // Comes after the areas are filled, since run() may program them as soon as it starts.
    thread_ = std::thread([this] { run(); });
}

// run() leaves its loop without a last sendDue, so answers still held back are dropped.
OfflineBoard::~OfflineBoard() {
    quit_ = true;
    if (thread_.joinable())
        thread_.join();
}

std::vector<uint8_t> OfflineBoard::area(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The mask keeps the index within the two areas; 2 gives the first one again.
    return areas_[static_cast<size_t>(index & 1)];
}

// The last address held, not a size. The first part has 0xAC00 bytes; the second adds 0x4800 from
// the other area or 0x2000 from the first, which gives 0xF400 or 0xCC00 bytes in all.
uint32_t OfflineBoard::heldCodeEnd() const {
    return model_.secondArea ? 0xF3FF : 0xCBFF;
}

std::vector<uint8_t> OfflineBoard::heldCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> code(heldCodeEnd() + 1, 0);
    const std::vector<uint8_t> &first = areas_[0];
    // Undoes the board's layout: code address 0 lies at 0x4000 of the first area, and address
    // 0xAC00 at 0x4000 of the second area or, without one, at 0x2000 of the first.
    std::copy(first.begin() + 0x4000, first.begin() + 0xEC00, code.begin());
    if (model_.secondArea)
        std::copy(areas_[1].begin() + 0x4000, areas_[1].begin() + 0x8800, code.begin() + 0xAC00);
    else
        std::copy(first.begin() + 0x2000, first.begin() + 0x4000, code.begin() + 0xAC00);
    return code;
}

// area() and heldCode() lock separately and so take two snapshots. Ask when the tool has finished
// writing, or the two may not belong together.
BoardOracle OfflineBoard::oracle() const {
    const std::vector<uint8_t> a = area(0);
    const std::vector<uint8_t> code = heldCode();
    BoardOracle o;
    const uint16_t recordCrc = qvx_test::crc16_reference(a.data() + 0xEC00, 128);
    // The CRC of the 128-byte record sits in the last two bytes of its 256-byte page, low byte
    // first.
    o.recordCrcOk = a[0xECFE] == (recordCrc & 0xFF) && a[0xECFF] == (recordCrc >> 8);
    // The name ends at the first zero byte or after 31 characters.
    for (uint32_t i = 0xEC00; i < 0xEC00 + 31 && a[i] != 0; ++i)
        o.modelName += static_cast<char>(a[i]);
    o.chipCode = a[0xEC00 + 32];
    o.chipSubcode = a[0xEC00 + 33];
    o.optionByte = a[0xEC00 + 49];
    o.rangeEnd = get24(a, 0xEC00 + 112);
    const int32_t high = countOneBits(a, 0xED00, 256);
    const int32_t low = countOneBits(a, 0xEE00, 256);
    // Both pages hold a number as a run of one-bits, with high counting steps of 2048: 8 ones and
    // 3 ones give 8 * 2048 + 3 = 16387. A full low page would equal one more high step and is
    // refused, so an erased one reads as -1.
    o.limit = (high < 0 || low < 0 || low >= 2048) ? -1 : high * 2048 + low;
    // Both possible code sizes are multiples of 128, giving 488 or 408 blocks with no tail left
    // over. Block k has its CRC at 0xF000 + 2k, low byte first.
    for (uint32_t k = 0; (k + 1) * 128 <= code.size(); ++k) {
        const uint16_t crc = qvx_test::crc16_reference(code.data() + k * 128, 128);
        ++o.blocksChecked;
        if (a[0xF000 + 2 * k] != (crc & 0xFF) || a[0xF000 + 2 * k + 1] != (crc >> 8))
            o.badBlocks.push_back(static_cast<int>(k));
    }
    return o;
}

std::vector<BoardFrame> OfflineBoard::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<BoardFrame> OfflineBoard::framesOfKind(int kind) const {
    std::vector<BoardFrame> out;
    for (BoardFrame &f : frames())
        if (f.kind == kind)
            out.push_back(std::move(f));
    return out;
}

size_t OfflineBoard::probes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return probes_;
}

size_t OfflineBoard::ignoredBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ignored_bytes_;
}

size_t OfflineBoard::ignoredFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ignored_frames_;
}

size_t OfflineBoard::bytesAtWrongRate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wrong_rate_;
}

void OfflineBoard::run() {
    while (!quit_) {
        // Done on each pass before looking at input, so an answer held back still leaves while the
        // tool is silent.
        sendDue();
        const std::vector<uint8_t> bytes = tool_.poll(std::chrono::microseconds(500));
        if (bytes.empty())
            continue;
        if (!tool_.writtenAt(kBoardRate, kRateTolerancePercent)) {
            std::lock_guard<std::mutex> lock(mutex_);
            wrong_rate_ += bytes.size();
            // Both the partial frame and the header state go, so later bytes can't complete
            // something begun before the garbage.
            partial_.clear();
            header_ = 0;
            continue;
        }
        onBytes(bytes);
    }
}

void OfflineBoard::onBytes(const std::vector<uint8_t> &bytes) {
    // A frame the tool left unfinished is not waited for.
    if (!partial_.empty() && Clock::now() - partial_start_ > std::chrono::milliseconds(200)) {
        // Without this the bytes of the next frame would be swallowed as the rest of the old one.
        // The age is checked when new bytes arrive, before they are looked at.
        std::lock_guard<std::mutex> lock(mutex_);
        ++ignored_frames_;
        partial_.clear();
    }
    for (uint8_t b : bytes) {
        if (partial_.empty()) {
            // A frame needs 46 B9 directly before its 6A; header_ holds how many of these two
            // bytes have been seen.
            if (header_ == 2 && b == 0x6A) {
                partial_.push_back(b);
                partial_start_ = Clock::now();
                header_ = 0;
                continue;
            }
            if (header_ == 0 && b == 0x46) {
                header_ = 1;
                continue;
            }
            if (header_ == 1 && b == 0xB9) {
                header_ = 2;
                continue;
            }
            // The byte that breaks a header may begin a new one: 46 46 B9 6A still opens a frame.
            // Other breaking bytes go on to be judged as a probe or as noise.
            header_ = b == 0x46 ? 1 : 0;
            if (b == 0x46)
                continue;
            Answer answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (b == kProbe && !synced_) {
                    ++probes_;
                    // With powerOnAfterProbes at 2 the third probe is the first to be answered; a
                    // negative value keeps the board silent to probes. Fault occurrences are
                    // counted from the first probe the board could answer.
                    const bool on = model_.powerOnAfterProbes >= 0 &&
                                    probes_ > static_cast<size_t>(model_.powerOnAfterProbes);
                    if (on)
                        answer = answerFor({kProbe}, faultsFor(kBoardProbe));
                } else {
                    ++ignored_bytes_; // stray probe bytes, the run frame of the tool's Stop, noise
                }
            }
            if (answer.send)
                reply(answer);
            continue;
        }
        partial_.push_back(b);
        if (partial_.size() < 3)
            continue;
        // Counts from 6A to 16, without 46 B9. A command frame has 9 bytes, a program frame 13
        // plus up to 128 data bytes.
        const size_t length = partial_[1] * 256u + partial_[2];
        if (length < 9 || length > 13 + 128) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++ignored_frames_;
            partial_.clear();
            continue;
        }
        if (partial_.size() == length) {
            std::vector<uint8_t> frame;
            // Empties partial_ before the frame is handled, so the next byte starts a new search
            // for a header.
            frame.swap(partial_);
            onFrame(frame);
        }
    }
}

// Each call counts one more occurrence of the kind, so call it once per event and with mutex_
// held. A Late rule sets just the delay and can therefore combine with another fault on the same
// occurrence.
OfflineBoard::Faults OfflineBoard::faultsFor(int kind) {
    Faults faults;
    const int n = ++kind_counts_[static_cast<size_t>(kind)];
    for (const BoardFaultRule &r : faults_) {
        if (r.kind != kind || r.occurrence != n)
            continue;
        if (r.fault == BoardFault::Late) {
            faults.late = r.after;
        } else {
            faults.fault = r.fault;
            faults.faulty = true;
        }
    }
    return faults;
}

// An empty payload returns before kBoardAnyAnswer is counted, so unknown commands don't shift
// those rules. A fault of the any-answer rule replaces that of the kind, and the longer of the two
// delays holds. Call with mutex_ held.
OfflineBoard::Answer OfflineBoard::answerFor(std::vector<uint8_t> payload, Faults faults) {
    Answer a;
    if (payload.empty())
        return a;
    const Faults any = faultsFor(kBoardAnyAnswer);
    if (any.faulty) {
        faults.faulty = true;
        faults.fault = any.fault;
    }
    faults.late = std::max(faults.late, any.late);
    a.send = !(faults.faulty && faults.fault == BoardFault::NoAnswer);
    a.spoil = faults.faulty && faults.fault == BoardFault::BadCrc;
    a.late = faults.late;
    // The zeros become part of the payload, so length and CRC in reply() cover them: a minimum of
    // 3 turns 84 into 84 00 00.
    if (payload.size() < model_.replyPayloadAtLeast)
        payload.resize(model_.replyPayloadAtLeast, 0);
    a.payload = std::move(payload);
    return a;
}

void OfflineBoard::onFrame(const std::vector<uint8_t> &f) {
    const size_t length = f.size();
    // Leaves out the two CRC bytes and the closing 16. onBytes passes on no frame under 9 bytes,
    // so the subtraction can't wrap.
    const uint16_t crc = qvx_test::crc16_reference(f.data(), length - 3);
    // Sends what is already due, so that answerHeld tells of answers really being held back.
    sendDue();
    BoardFrame frame;
    frame.bytes = f;
    frame.answerHeld = !outgoing_.empty();
    frame.crcOk = f[length - 1] == 0x16 && f[length - 3] == (crc & 0xFF) && f[length - 2] == (crc >> 8);
    if (length == 9) {
        frame.kind = f[3];
    } else {
        frame.kind = kBoardProgramFrame;
        frame.flag = f[3];
        frame.address = f[6] * 256u + f[7];
        frame.count = f[8] * 256u + f[9];
        // Ten bytes before the data and three after it make 13. A count that disagrees with the
        // frame's length is treated like a bad CRC.
        frame.crcOk = frame.crcOk && frame.count + 13 == length && frame.count >= 1 && frame.count <= 128;
    }
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!frame.crcOk) {
            ++ignored_frames_;
            frames_.push_back(std::move(frame));
            return;
        }
        // From the first intact frame on, 0xAA counts as an ignored byte and no longer as a probe.
        synced_ = true;
        frame.area = writeArea_;
        const Faults faults = faultsFor(frame.kind);
        const bool refused =
            faults.faulty && faults.fault == BoardFault::Refuse && frame.kind == kBoardProgramFrame;
        std::vector<uint8_t> payload;
        switch (frame.kind) {
        case 0x80:
            payload = {0x80, f[5]};
            break;
        case 0x0C:
            payload = {0x0C, model_.version};
            break;
        case 0x0E:
            payload = {0x0E, static_cast<uint8_t>(model_.secondArea ? 1 : 0), model_.capacityK};
            break;
        case 0x84:
            for (auto &a : areas_)
                std::fill(a.begin(), a.end(), uint8_t{0xFF});
            // Erasing clears both areas and also returns to the first, so 0x86 has to come after
            // 0x84 for data to reach the second.
            writeArea_ = 0;
            payload = {0x84};
            break;
        case 0x86:
            // Without a second area the command is still acknowledged, but writing stays in the
            // first.
            writeArea_ = model_.secondArea ? 1 : 0;
            payload = {0x86};
            break;
        case kBoardProgramFrame:
            if (!refused && frame.address + frame.count <= kAreaSize) {
                // Flash cells: programming only clears bits.
                std::vector<uint8_t> &a = areas_[static_cast<size_t>(writeArea_)];
                for (uint32_t i = 0; i < frame.count; ++i)
                    a[frame.address + i] &= f[10 + i];
            }
            payload = {static_cast<uint8_t>(refused ? 0x81 : 0x80)};
            break;
        default:
            break; // not a command of this board: no answer
        }
        answer = answerFor(std::move(payload), faults);
        frame.answered = answer.send;
        // Copied, not moved, because frame.kind is read again after the lock is released.
        frames_.push_back(frame);
    }
    // Sleeps outside the lock, so tests can read the board during the erase.
    if (frame.kind == 0x84)
        std::this_thread::sleep_for(model_.eraseTime);
    if (answer.send)
        reply(answer);
}

void OfflineBoard::reply(const Answer &answer) {
    const size_t length = answer.payload.size() + 6; // 68 L L payload crcLo crcHi 16
    std::vector<uint8_t> r;
    r.reserve(length + 2);
    if (model_.headerOnReplies) {
        r.push_back(0x46);
        r.push_back(0xB9);
    }
    // Marks where the CRC begins: 46 B9 is neither covered by it nor counted in the length.
    const size_t start = r.size();
    r.push_back(0x68);
    r.push_back(static_cast<uint8_t>(length >> 8));
    r.push_back(static_cast<uint8_t>(length));
    for (uint8_t b : answer.payload)
        r.push_back(b);
    // Flips the lowest bit of both CRC bytes, so a spoiled reply differs in each while its length
    // and payload stay intact.
    const uint16_t crc = static_cast<uint16_t>(qvx_test::crc16_reference(r.data() + start, r.size() - start) ^
                                               (answer.spoil ? 0x0101 : 0));
    r.push_back(static_cast<uint8_t>(crc & 0xFF));
    r.push_back(static_cast<uint8_t>(crc >> 8));
    r.push_back(0x16);
    // In order: an answer held back holds back the answers to the frames after it as well.
    Clock::time_point due = Clock::now() + answer.late;
    // If one answer is due in 300 ms and the next at once, the next takes over the later time and
    // both leave together.
    if (!outgoing_.empty())
        due = std::max(due, outgoing_.back().due);
    outgoing_.push_back({due, std::move(r)});
    sendDue();
}

void OfflineBoard::sendDue() {
    // Answers that fall due together leave in one write, so the tool reads them together.
    std::vector<uint8_t> out;
    const Clock::time_point now = Clock::now();
    // Due times never decrease along the queue, so the first answer not yet due ends the search.
    while (!outgoing_.empty() && outgoing_.front().due <= now) {
        out.insert(out.end(), outgoing_.front().bytes.begin(), outgoing_.front().bytes.end());
        outgoing_.pop_front();
    }
    if (!out.empty())
        line_.write(out);
}

} // namespace peers
