/*
 * Plays a chip's running program that listens on the line for a command and then hands over to the
 * next program. A thread polls the line, drops bytes sent at a rate outside its tolerance, and
 * searches the rest for the command. Once heard, it waits out the delay, marks the hand-over,
 * calls the callback and ends. The mutex guards the results other threads ask for.
 */
#include "peers/user_program.h"

#include <algorithm>

namespace peers {

UserProgram::UserProgram(PtyPair &line, UserProgramModel model, std::function<void()> handOver)
    : line_(line), tool_(line, this), model_(std::move(model)), hand_over_(std::move(handOver)) {
    // Set before the thread starts, since poll reads only for the line's current reader.
    line_.setReader(this);
    thread_ = std::thread([this] { run(); });
}

UserProgram::~UserProgram() {
    quit_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool UserProgram::handedOver() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handed_over_;
}

std::vector<uint8_t> UserProgram::heard() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
}

size_t UserProgram::garbledBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return garbled_;
}

void UserProgram::run() {
    // The command as it builds up: what was heard at the program's rate since the last garbage.
    std::vector<uint8_t> listening;
    while (!quit_) {
        const std::vector<uint8_t> bytes = tool_.poll(std::chrono::microseconds(200));
        if (bytes.empty())
            continue;
        // writtenAt judges the bytes of the latest poll, so it has to come before the next one.
        if (!tool_.writtenAt(model_.rate, model_.uartTolerancePercent)) {
            std::lock_guard<std::mutex> lock(mutex_);
            garbled_ += bytes.size();
            listening.clear();
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            heard_.insert(heard_.end(), bytes.begin(), bytes.end());
        }
        listening.insert(listening.end(), bytes.begin(), bytes.end());
        // Searching all of `listening` finds a command split over several polls. An empty command
        // would match at once, hence the check.
        if (model_.command.empty() || std::search(listening.begin(), listening.end(), model_.command.begin(),
                                                  model_.command.end()) == listening.end())
            continue;
        // Heard: the program waits, then jumps. What comes meanwhile it still reads and ignores.
        const auto jump = std::chrono::steady_clock::now() + model_.handOverDelay;
        while (!quit_ && std::chrono::steady_clock::now() < jump)
            tool_.poll(std::chrono::microseconds(200));
        if (quit_)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handed_over_ = true;
        }
        // Called on this thread with the mutex released, so the callback can call handedOver,
        // which already returns true.
        if (hand_over_)
            hand_over_();
        return;
    }
}

} // namespace peers
