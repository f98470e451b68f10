/*
 * A thread started by the constructor polls the line, cuts the byte stream into frames, applies
 * the injected faults and plays the chip's side against a 64 KB flash image. Data passes from run
 * to onBytes, onFrame and reply, all on that thread. Other threads steer it with start and
 * setFlash and read copies through the getters. mutex_ guards what both sides touch, while
 * partial_ belongs to the chip thread.
 */
#include "peers/demo_loader_chip.h"

#include <algorithm>

namespace peers {

namespace {

// The longest program frame that gets an answer has 128 + 14 = 142 bytes; the room above that lets
// oversized ones still be recorded by onFrame.
constexpr size_t kLongestFrame = 300;
constexpr size_t kShortestFrame = 8; // 5A A5 L L cmd sH sL 16

// Sums the half-open range [from, to). The 142 bytes of the longest answered program frame give at
// most 36210, which fits the two sum bytes.
uint32_t sum16(const std::vector<uint8_t> &bytes, size_t from, size_t to) {
    uint32_t s = 0;
    for (size_t i = from; i < to; ++i)
        s += bytes[i];
    return s;
}

// Bit 7 is set in the result, so a garbled byte can't pass for 0x5A or 0x16: 0x5A becomes 0x87.
uint8_t garble(uint8_t b) {
    return static_cast<uint8_t>((b * 7 + 0x11) | 0x80);
}

} // namespace

// B3 and B4 share one kind, so fault rules and framesOfKind count them together. Fewer than five
// bytes hold no command and give -1.
int DemoFrame::kind() const {
    if (bytes.size() < 5)
        return -1;
    return (bytes[4] == 0xB3 || bytes[4] == 0xB4) ? kProgramFrame : bytes[4];
}

DemoLoaderChip::DemoLoaderChip(PtyPair &line, DemoProgramModel model, std::vector<FaultRule> faults)
    : line_(line), tool_(line, this), model_(model), faults_(std::move(faults)), flash_(0x10000, 0xFF) {
    running_ = model_.runningAtStart;
    // Started last: thread_ is declared before the mutex and the buffers, so starting it in the
    // initializer list would let run() use members not yet constructed.
    thread_ = std::thread([this] { run(); });
}

DemoLoaderChip::~DemoLoaderChip() {
    quit_ = true;
    if (thread_.joinable())
        thread_.join();
}

// Frames, flash and kind_counts_ survive a restart, so the occurrence numbers of fault rules go on
// counting across it.
void DemoLoaderChip::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    finished_ = false;
    probes_ = 0;
}

bool DemoLoaderChip::finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

std::vector<uint8_t> DemoLoaderChip::flash() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flash_;
}

void DemoLoaderChip::setFlash(const std::vector<uint8_t> &image) {
    std::lock_guard<std::mutex> lock(mutex_);
    flash_ = image;
    // Pads a short image with erased bytes and cuts a long one, keeping the size that the address
    // check in onFrame relies on.
    flash_.resize(0x10000, 0xFF);
}

std::vector<DemoFrame> DemoLoaderChip::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<DemoFrame> DemoLoaderChip::framesOfKind(int kind) const {
    std::vector<DemoFrame> out;
    // frames() returns a copy, so elements can be moved out of it and the mutex is not held while
    // filtering.
    for (DemoFrame &f : frames())
        if (f.kind() == kind)
            out.push_back(std::move(f));
    return out;
}

std::vector<uint8_t> DemoLoaderChip::ignoredBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ignored_;
}

size_t DemoLoaderChip::garbledBytesIn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return garbled_in_;
}

void DemoLoaderChip::run() {
    while (!quit_) {
        const std::vector<uint8_t> bytes = tool_.poll(std::chrono::microseconds(200));
        if (bytes.empty())
            continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!running_)
                continue;
            if (!tool_.writtenAt(model_.rate, model_.uartTolerancePercent)) {
                garbled_in_ += bytes.size();
                // Drops a half-built frame, or bytes arriving later at the right rate would be
                // joined to its torn start.
                partial_.clear();
                continue;
            }
        }
        // Runs after the lock is released, because onBytes and onFrame take the same non-recursive
        // mutex.
        onBytes(bytes);
    }
}

void DemoLoaderChip::onBytes(const std::vector<uint8_t> &bytes) {
    auto ignore = [this](const std::vector<uint8_t> &stray) {
        std::lock_guard<std::mutex> lock(mutex_);
        ignored_.insert(ignored_.end(), stray.begin(), stray.end());
    };
    for (uint8_t b : bytes) {
        if (partial_.empty()) {
            if (b == 0x5A)
                partial_.push_back(b);
            else
                ignore({b});
            continue;
        }
        // The 5A was no frame start, but b may be one: 5A 5A A5 gives one ignored byte and a frame
        // begun at the second 5A.
        if (partial_.size() == 1 && b != 0xA5) {
            ignore(partial_);
            partial_.clear();
            if (b == 0x5A)
                partial_.push_back(b);
            else
                ignore({b});
            continue;
        }
        partial_.push_back(b);
        if (partial_.size() < 4)
            continue;
        // The length covers the whole frame, 5A A5 and 16 included. One outside the limits is
        // given up at once, so the chip doesn't wait for bytes that may never come.
        const size_t length = partial_[2] * 256u + partial_[3];
        if (length < kShortestFrame || length > kLongestFrame) {
            ignore(partial_);
            partial_.clear();
            continue;
        }
        if (partial_.size() < length)
            continue;
        DemoFrame f;
        f.bytes = std::move(partial_);
        partial_.clear();
        f.toolRate = tool_.rate();
        // The sum covers all but the last three bytes: 5A A5 00 08 B0 adds up to 0x01B7, so 01 B7
        // 16 must follow.
        f.sumOk = f.bytes.back() == 0x16 &&
                  sum16(f.bytes, 0, length - 3) == f.bytes[length - 3] * 256u + f.bytes[length - 2];
        onFrame(std::move(f));
    }
}

void DemoLoaderChip::onFrame(DemoFrame f) {
    const std::vector<uint8_t> b = f.bytes;
    const int kind = f.kind();
    bool faulty = false;
    Fault fault = Fault::NoAnswer;
    bool silent = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(std::move(f));
        // Such frames stay in the record but are not counted below, so a rule's occurrence number
        // refers to intact frames received before the finish command.
        if (!frames_.back().sumOk || finished_)
            return;
        const int occurrence = ++kind_counts_[static_cast<size_t>(std::clamp(kind, 0, 0x100))];
        for (const FaultRule &r : faults_)
            if (r.kind == kind && r.occurrence == occurrence) {
                faulty = true;
                fault = r.fault;
            }
        // With silentProbes at 2 the first two connect frames stay unanswered and the third gets
        // its reply.
        if (kind == 0xB0)
            silent = ++probes_ <= model_.silentProbes;
        if (silent || (faulty && fault == Fault::NoAnswer))
            return;
    }
    const bool badSum = faulty && fault == Fault::BadSum;
    const bool cut = faulty && fault == Fault::ShortReply;
    std::vector<uint8_t> payload;
    switch (kind) {
    case 0xB0:
        payload = {0xB0};
        break;
    case 0xB5:
        payload = {0xB5, 0x00, model_.codeHi, model_.codeLo, model_.options};
        if (cut)
            payload.resize(3); // the sum then sits where the tool looks for bytes 7 and 8
        break;
    case 0xB2: {
        // Sleeps without the lock, so the getters don't block during the erase.
        std::this_thread::sleep_for(model_.eraseTime);
        std::lock_guard<std::mutex> lock(mutex_);
        std::fill(flash_.begin(), flash_.end(), 0xFF);
        payload = {0xB2};
        break;
    }
    case 0xB1: {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        return;
    }
    case kProgramFrame: {
        if (b.size() < 14)
            return;
        const uint32_t address =
            (uint32_t(b[5]) << 24) | (uint32_t(b[6]) << 16) | (uint32_t(b[7]) << 8) | b[8];
        const size_t count = b[9] * 256u + b[10];
        // Bad counts or addresses meet silence. Address 0xFF80 with 128 bytes ends exactly at
        // 0x10000 and is still accepted.
        if (count < 1 || count > 128 || b.size() != count + 14 || address + count > 0x10000)
            return;
        // Taken from the received data, not read back from flash: 01 02 gives 00 03 even where the
        // cells already held cleared bits.
        const uint32_t dataSum = sum16(b, 11, 11 + count);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Flash cells can only be cleared by programming; erasing sets them.
            for (size_t i = 0; i < count; ++i)
                flash_[address + i] &= b[11 + i];
        }
        payload = {b[4], static_cast<uint8_t>(dataSum >> 8), static_cast<uint8_t>(dataSum)};
        if (cut)
            payload.resize(1);
        break;
    }
    default:
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Still this frame, as this thread alone appends. Set before the reply leaves, so a test
        // that has read the answer finds the flag set.
        frames_.back().answered = true;
    }
    reply(std::move(payload), badSum);
}

void DemoLoaderChip::reply(std::vector<uint8_t> payload, bool badSum) {
    std::this_thread::sleep_for(model_.answerDelay);
    const size_t length = payload.size() + 7;
    std::vector<uint8_t> frame;
    frame.reserve(length);
    for (uint8_t b : {uint8_t(0x5A), uint8_t(0xA5), uint8_t(length >> 8), uint8_t(length)})
        frame.push_back(b);
    for (uint8_t b : payload)
        frame.push_back(b);
    // Length and sum follow the payload as given, so a cut reply is still well formed; badSum
    // spoils just the sum.
    const uint32_t sum = sum16(frame, 0, frame.size()) + (badSum ? 1 : 0);
    frame.push_back(static_cast<uint8_t>(sum >> 8));
    frame.push_back(static_cast<uint8_t>(sum));
    frame.push_back(0x16);
    // Compared after the answer delay, so a tool that changes its rate in the meantime gets
    // garbled bytes.
    if (!ToolLine::ratesAgree(model_.rate, tool_.rate(), model_.uartTolerancePercent))
        for (uint8_t &x : frame)
            x = garble(x);
    line_.write(frame);
}

} // namespace peers
