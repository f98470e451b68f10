/*
 * Simulates a chip with a serial boot loader on a pseudo-terminal pair, so that tests can run the
 * tool against it. The constructor starts a thread that polls the line. onBytes() answers the 0x7F
 * burst with the status frame and then collects command frames; onFrame() carries them out and
 * replies through answer() and sendRaw(). mutex_ guards the state shared with the calling test. It
 * must not be held when answer() is called, because sendRaw() locks it again.
 */
#include "peers/boot_loader_chip.h"

#include "link/line_model.h"

#include <cmath>
#include <sys/prctl.h>

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

uint8_t sum8(const std::vector<uint8_t> &bytes, size_t from, size_t to) {
    unsigned s = 0;
    for (size_t i = from; i < to; ++i)
        s += bytes[i];
    return static_cast<uint8_t>(s);
}

// What a receiver at the wrong rate makes of a byte: never a frame byte the tool looks for.
uint8_t garble(uint8_t b) {
    return static_cast<uint8_t>((b * 7 + 0x11) | 0x80);
}

} // namespace

// Program frames carry 0x00 or 0x30 in byte 3, and both map to kProgramFrame so that tests and
// fault rules can treat them alike. Fewer than four bytes give -1.
int ReceivedFrame::kind() const {
    if (bytes.size() < 4)
        return -1;
    return (bytes[3] == 0x00 || bytes[3] == 0x30) ? kProgramFrame : bytes[3];
}

BootLoaderChip::BootLoaderChip(PtyPair &line, ChipModel model, ChipFaults faults)
    : line_(line), tool_(line, this), model_(model), faults_(std::move(faults)), flash_(0x10000, 0xFF) {
    // The thread is started last because run() needs the option byte and the power state from the
    // beginning.
    options_ = model_.options;
    powered_ = model_.poweredAtStart;
    thread_ = std::thread([this] { run(); });
}

BootLoaderChip::~BootLoaderChip() {
    // The thread works on the members, so it has to end before they are destroyed. A frame being
    // handled is finished first.
    quit_ = true;
    if (thread_.joinable())
        thread_.join();
}

// Clears running_ and vanished_, which keep the chip from listening, and returns the rate to 1200.
// Flash and options keep their contents over a power cycle.
void BootLoaderChip::powerOn() {
    std::lock_guard<std::mutex> lock(mutex_);
    powered_ = true;
    status_sent_ = false;
    running_ = false;
    vanished_ = false;
    rate_ = 1200;
}

void BootLoaderChip::powerOff() {
    std::lock_guard<std::mutex> lock(mutex_);
    powered_ = false;
}

std::vector<uint8_t> BootLoaderChip::flash() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flash_;
}

void BootLoaderChip::setFlash(const std::vector<uint8_t> &image) {
    std::lock_guard<std::mutex> lock(mutex_);
    flash_ = image;
    flash_.resize(0x10000, 0xFF);
}

uint8_t BootLoaderChip::options() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
}

bool BootLoaderChip::running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

bool BootLoaderChip::statusSent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_sent_;
}

double BootLoaderChip::chipRate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rate_;
}

std::vector<ReceivedFrame> BootLoaderChip::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<ReceivedFrame> BootLoaderChip::framesOfKind(int kind) const {
    std::vector<ReceivedFrame> out;
    // frames() returns a copy made under the lock, so moving out of its elements leaves frames_
    // untouched.
    for (ReceivedFrame &f : frames())
        if (f.kind() == kind)
            out.push_back(std::move(f));
    return out;
}

size_t BootLoaderChip::burstBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return burst_bytes_;
}

size_t BootLoaderChip::garbledBytesIn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return garbled_in_;
}

size_t BootLoaderChip::garbledAnswers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return garbled_out_;
}

std::vector<std::pair<uint8_t, uint8_t>> BootLoaderChip::optionReloads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return option_reloads_;
}

double BootLoaderChip::wireSeconds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wire_seconds_;
}

double BootLoaderChip::workSeconds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return work_seconds_;
}

void BootLoaderChip::work(std::chrono::milliseconds time) {
    // Sleeps before taking the mutex so that accessors called by a test are not held up; the
    // nominal time is added, not the measured one.
    isp::sleep_until_ns(isp::monotonic_ns() + std::chrono::nanoseconds(time).count());
    std::lock_guard<std::mutex> lock(mutex_);
    work_seconds_ += std::chrono::duration<double>(time).count();
}

bool BootLoaderChip::ratesAgree(double chip, unsigned tool) const {
    return ToolLine::ratesAgree(chip, tool, model_.uartTolerancePercent);
}

bool BootLoaderChip::wantsHeader() const {
    // The header capability travels in byte 25 of the status frame, which exists only from length
    // 28 on and is not used at version 2.5. Without it the tool cannot know that a header is
    // wanted, so the chip must not insist on one.
    return model_.headerCapable && model_.statusLength > 27 && model_.version > 0x25;
}

void BootLoaderChip::run() {
    // Line times are tens of microseconds: sleeps must not be stretched by the default timer slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    while (!quit_) {
        const std::vector<uint8_t> bytes = tool_.poll(std::chrono::microseconds(200));
        if (bytes.empty())
            continue;
        onBytes(bytes, tool_.writtenAt(chipRate(), model_.uartTolerancePercent));
    }
}

void BootLoaderChip::onBytes(const std::vector<uint8_t> &bytes, bool clean) {
    bool statusDue = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!powered_ || running_ || vanished_)
            return;
        // Bytes sent at a rate the chip cannot read are counted and also spoil a half-collected
        // frame, so collecting starts afresh.
        if (!clean) {
            garbled_in_ += bytes.size();
            partial_.clear();
            header_state_ = 0;
            return;
        }
        if (!status_sent_) {
            // Waiting for the tool: only the burst byte matters; frames (the stray run command of a
            // Stop) are line noise here.
            for (uint8_t b : bytes)
                if (b == 0x7F)
                    ++burst_bytes_;
            if (burst_bytes_ >= 2) {
                status_sent_ = true;
                statusDue = true;
            }
        }
    }
    if (statusDue) {
        std::this_thread::sleep_for(model_.answerDelay);
        sendStatus();
        return; // what came with the burst is the burst
    }
    if (!statusSent())
        return;
    // header_state_ becomes 1 after 0x46 and 2 after a following 0xB9; 0x6A then opens a frame,
    // marked as headed only from state 2. Other bytes set it back to 0. A frame without a header
    // is still collected, since onFrame() decides whether one was needed.
    for (uint8_t b : bytes) {
        if (partial_.empty()) {
            if (header_state_ == 0 && b == 0x46) {
                header_state_ = 1;
                continue;
            }
            if (header_state_ == 1) {
                header_state_ = b == 0xB9 ? 2 : 0;
                continue;
            }
            if (b != 0x6A) {
                header_state_ = 0;
                continue;
            }
            partial_header_ = header_state_ == 2;
            header_state_ = 0;
            partial_.push_back(b);
            partial_start_ns_ = isp::monotonic_ns();
            continue;
        }
        partial_.push_back(b);
        if (partial_.size() >= 3) {
            // The length covers the whole frame, so 00 0F declares 15 bytes. Anything outside
            // 6..300 cannot be a frame, and the search for 0x6A begins again.
            size_t length = partial_[1] * 256u + partial_[2];
            if (length < 6 || length > 300) {
                partial_.clear();
                continue;
            }
            if (partial_.size() == length) {
                ReceivedFrame f;
                f.bytes = std::move(partial_);
                partial_.clear();
                f.header = partial_header_;
                f.toolRate = toolRate();
                f.sumOk = f.bytes.back() == 0x16 && f.bytes[length - 2] == sum8(f.bytes, 0, length - 2);
                // At ten bits per byte, a 15-byte frame at 1200 baud is due 14 x 10 / 1200 s,
                // about 117 ms, after its first byte.
                if (model_.paceAtBaud) {
                    // The frame is complete only once its bytes have crossed the wire at the rate;
                    // its first byte was there when its stop bit arrived.
                    const double wire = static_cast<double>(length - 1) * 10.0 / chipRate();
                    isp::sleep_until_ns(partial_start_ns_ + static_cast<int64_t>(wire * 1e9));
                }
                onFrame(std::move(f));
            }
        }
    }
}

// Decides under the lock whether the frame counts and which fault applies, then carries out the
// command. Frames that are refused, or hit by a fault other than BadSum, are recorded but neither
// executed nor answered.
void BootLoaderChip::onFrame(ReceivedFrame f) {
    Fault fault = Fault::NoAnswer;
    bool faulty = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        double rate = rate_;
        wire_seconds_ += (f.bytes.size() + (f.header ? 2 : 0)) * 10.0 / rate;
        bool acceptable = f.sumOk && (f.header || !wantsHeader()) && !vanished_;
        if (acceptable) {
            // Only acceptable frames are counted, so a damaged frame does not use up an occurrence
            // in a fault rule.
            ++command_frames_;
            int k = f.kind();
            int occurrence = ++kind_counts_[static_cast<size_t>(k < 0 ? 0 : k)];
            for (const FaultRule &r : faults_.rules) {
                if (r.kind == k && r.occurrence == occurrence) {
                    faulty = true;
                    fault = r.fault;
                }
            }
            // With a value of 3, the fourth acceptable frame silences the chip until powerOn(),
            // whatever a matching rule says; 0 turns this off.
            if (faults_.vanishAfterFrames > 0 && command_frames_ > faults_.vanishAfterFrames) {
                faulty = true;
                fault = Fault::Vanish;
            }
            if (faulty && fault == Fault::Vanish)
                vanished_ = true;
        }
        frames_.push_back(f);
        if (!acceptable || (faulty && fault != Fault::BadSum))
            return;
        // Set in advance; a refused rate, the run command, a malformed program frame and an
        // unknown command take it back. frames_.back() is still this frame then, since only this
        // thread adds to the list.
        frames_.back().answered = true;
    }
    bool badSum = faulty && fault == Fault::BadSum;
    const std::vector<uint8_t> &b = f.bytes;
    switch (f.kind()) {
    case 0x80:
        answer(0x80, {}, badSum);
        break;
    case 0x50: {
        uint8_t opt;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            opt = options_;
        }
        // Seven filler bytes put version, letter and options at bytes 11..13, where
        // decodeOptionReply() expects them.
        answer(0x50, {0, 0, 0, 0, 0, 0, 0, model_.version, static_cast<uint8_t>(model_.letter), opt}, badSum);
        break;
    }
    case 0x8F:
    case 0x8E: {
        if (b.size() < 10)
            break;
        // The reload value counts up to 0x10000: 0xFFFD leaves 3 steps, and with an 11.0592 MHz
        // clock 11059200 / 32 / 3 gives 115200 baud.
        int32_t count = 0x10000 - (b[4] * 256 + b[5]);
        if (count <= 0)
            break;
        double newRate = model_.clockHz / 32 / count;
        bool refused = false;
        for (int32_t r : faults_.refusedRates)
            refused = refused || std::fabs(newRate - r) / r < 0.05;
        if (refused) {
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.back().answered = false;
            break;
        }
        double old;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            old = rate_;
            rate_ = newRate;
        }
        // The tool changes its rate right after the frame; the chip answers once it has.
        waitWhileToolAt(old, std::chrono::milliseconds(400));
        work(model_.answerDelay);
        answer(static_cast<uint8_t>(f.kind()), {}, badSum);
        // 0x8F only tries the rate: the old one returns once the answer has gone out at the new
        // one. 0x8E keeps the new rate.
        if (f.kind() == 0x8F) {
            std::lock_guard<std::mutex> lock(mutex_);
            rate_ = old;
        }
        break;
    }
    case 0x84: {
        if (b.size() < 7)
            break;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Byte 4 counts 512-byte blocks from address 0: 0x80 erases 128 x 512 = 65536 bytes,
            // and larger counts are held to the flash size.
            size_t end = std::min<size_t>(static_cast<size_t>(b[4]) * 512, flash_.size());
            std::fill(flash_.begin(), flash_.begin() + static_cast<long>(end), 0xFF);
        }
        work(model_.eraseTime);
        answer(0x84, {}, badSum);
        break;
    }
    case 0x8D: {
        if (b.size() < 7)
            break;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            options_ = b[4];
            if (b.size() >= 9)
                option_reloads_.emplace_back(b[5], b[6]);
        }
        work(model_.answerDelay);
        answer(0x8D, {}, badSum);
        break;
    }
    case 0x82: {
        std::lock_guard<std::mutex> lock(mutex_);
        // onBytes() drops all input while running_ is set, so only powerOn() brings the loader
        // back.
        running_ = true;
        frames_.back().answered = false;
        break;
    }
    case kProgramFrame:
        program(f, badSum);
        break;
    default: {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.back().answered = false;
        break;
    }
    }
}

void BootLoaderChip::program(const ReceivedFrame &f, bool badSum) {
    const std::vector<uint8_t> &b = f.bytes;
    bool ok = b.size() >= 13;
    uint32_t address = 0;
    size_t count = 0;
    if (ok) {
        address = (uint32_t(b[4]) << 24) | (uint32_t(b[5]) << 16) | (uint32_t(b[6]) << 8) | b[7];
        count = b[8] * 256u + b[9];
        // Twelve bytes surround the data, so 3 data bytes need a frame of exactly 15. A range
        // reaching past 64 KB is turned down before anything is written.
        ok = count >= 1 && count <= 128 && b.size() == count + 12 && address + count <= 0x10000;
    }
    if (!ok) {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.back().answered = false;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Flash cells can only be cleared by programming; erasing sets them.
        for (size_t i = 0; i < count; ++i)
            flash_[address + i] &= b[10 + i];
    }
    work(model_.answerDelay);
    // The short reply has length 6. The long one adds the sum of the data alone, so 01 02 FF comes
    // back as 02, in the byte that programReplyAccepted() compares.
    if (model_.shortProgramReply)
        answer(0x80, {}, badSum);
    else
        answer(0x80, {sum8(b, 10, 10 + count)}, badSum);
}

// Returns true as soon as the tool has left the given rate, false when the limit passes or the
// chip is shutting down.
bool BootLoaderChip::waitWhileToolAt(double rate, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline && !quit_) {
        if (!ratesAgree(rate, toolRate()))
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

void BootLoaderChip::answer(uint8_t command, const std::vector<uint8_t> &payload, bool badSum) {
    std::vector<uint8_t> frame = {0x68, 0, 0, command};
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The length goes in before the sum is taken, because the sum covers it: command 0x80 without
    // payload gives 68 00 06 80 EE 16, with EF in place of EE for badSum.
    size_t length = frame.size() + 2;
    frame[1] = static_cast<uint8_t>(length >> 8);
    frame[2] = static_cast<uint8_t>(length);
    frame.push_back(static_cast<uint8_t>(sum8(frame, 0, frame.size()) + (badSum ? 1 : 0)));
    frame.push_back(0x16);
    sendRaw(std::move(frame), wantsHeader());
}

void BootLoaderChip::sendStatus() {
    size_t length = model_.statusLength < 6 ? 6 : model_.statusLength;
    std::vector<uint8_t> f(length, 0);
    f[0] = 0x68;
    f[1] = static_cast<uint8_t>(length >> 8);
    f[2] = static_cast<uint8_t>(length);
    // The loader times the tool's 0x7F bytes with its clock; the tool turns the mean count back
    // into Hz as (mean + 6) x 2061.
    long mean = std::lround(model_.clockHz / 2061.0) - 6;
    for (int i = 0; i < 8; ++i) {
        // Going one below and one above in turn varies the figures without moving their mean:
        // 11.0592 MHz gives 5360, sent as 5359 and 5361.
        long w = mean + ((i % 2) ? 1 : -1);
        f[4 + 2 * i] = static_cast<uint8_t>(w >> 8);
        f[5 + 2 * i] = static_cast<uint8_t>(w);
    }
    uint8_t capability = static_cast<uint8_t>((model_.headerCapable ? 0x80 : 0) | (model_.flashSizeCode & 3));
    uint8_t tail[] = {model_.version, static_cast<uint8_t>(model_.letter),
                      model_.options, model_.chipCode,
                      model_.subcode, capability};
    // Entries that would reach the sum are left out: length 27 sends no capability byte, and
    // length 24 only version and letter.
    for (size_t i = 0; i < sizeof tail && 20 + i < length - 2; ++i)
        f[20 + i] = tail[i];
    f[length - 2] = sum8(f, 0, length - 2);
    f[length - 1] = 0x16;
    // Goes out without a header whatever the model, because the tool learns about headers from
    // this very frame.
    sendRaw(std::move(f), false);
}

void BootLoaderChip::sendRaw(std::vector<uint8_t> bytes, bool withHeader) {
    if (withHeader)
        bytes.insert(bytes.begin(), {0x46, 0xB9});
    double rate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rate = rate_;
        wire_seconds_ += bytes.size() * 10.0 / rate;
    }
    // Waits out the whole transmission and then writes everything at once, so 6 bytes at 1200 baud
    // appear after 50 ms.
    if (model_.paceAtBaud)
        isp::sleep_until_ns(isp::monotonic_ns() + static_cast<int64_t>(bytes.size() * 10.0 / rate * 1e9));
    // Compared after the wait, so that a rate the tool changed in the meantime counts. A
    // mismatched answer is still written, as unreadable bytes.
    if (!ratesAgree(rate, toolRate())) {
        for (uint8_t &b : bytes)
            b = garble(b);
        std::lock_guard<std::mutex> lock(mutex_);
        ++garbled_out_;
    }
    line_.write(bytes);
}

} // namespace peers
