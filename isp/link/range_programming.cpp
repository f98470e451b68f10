// Writing a range of the code buffer into the chip: blocks of the model's block size, frames of at
// most 128 bytes sent byte by byte with pacing, the chip's answer checked against each frame's data
// sum, retries with a pacing fallback, the firmware size limit and the progress display.
#include "window/frmMain.h"

#include "link/legacy_numbers.h"
#include "link/program_frames.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace isp {

// Arms Timer7 and also returns the time, so the call can stand directly as the wait argument in
// send_program_frame. The baud rate is the number at the front of the port settings.
int frmMain::set_answer_timeout() {
    const int ms = answerTimeoutMs(chip_clock_hz, leadingNumber(MSComm1->Settings().toStdString()));
    Timer7->arm(ms);
    return ms;
}

// Sends one frame, waits for the answer and returns 0 only if the chip accepted it. It makes a
// single attempt; repeating is up to program_range, through program_block.
Status frmMain::send_program_frame(uint32_t address, uint16_t count, bool retry, bool unpaced,
                                   const uint8_t *buffer) {
    // The buffer is indexed by chip address, so it must begin at address 0 and not at the start of
    // the range.
    const uint8_t *data = buffer + address;
    const int32_t loops = unpaced ? 1 : byte_delay_loops;
    bool accepted = false;
    int16_t held = 0;
    if (!demo_mode) {
        const std::vector<uint8_t> frame = programFrame(address, data, count, retry);
        send_frame_header(0);
        // send_sum_paced sends what has gathered in this sum, so bytes of an earlier frame must be
        // cleared out before the first byte.
        tx_sum_paced = 0;
        // The last two bytes are held back: of a 140-byte frame, indexes 0 to 137 go out here. The
        // sum then comes from tx_sum_paced, which has added up the same bytes, and both closing
        // bytes get the full delay.
        for (size_t i = 0; i + 2 < frame.size(); ++i)
            send_byte_paced(frame[i], loops);
        send_sum_paced();
        send_byte_paced(0x16, byte_delay_loops);
        Timer7->stop();
        // Clears reply_ok and rx_count, so an answer to an earlier frame cannot pass as the answer
        // to this one.
        flush_input();
        wait_on_timer(Timer7, set_answer_timeout(), {&stop_requested, &reply_ok});
        const auto reply = get_rx_frame(held);
        // Kept for a rejected answer too, before it is judged.
        last_reply.assign(reply.begin(), reply.end());
        // The held count can run past the buffer, so it is clamped before the check uses it as a
        // size.
        accepted = reply_ok && programReplyAccepted(
                                   reply.data(), static_cast<size_t>(std::clamp<int>(held, 0, kRxBufferSize)),
                                   dataSum8(data, count));
    } else {
        const std::vector<uint8_t> frame = demoProgramFrame(address, data, count, retry);
        for (size_t i = 0; i + 3 < frame.size(); ++i)
            send_byte_paced(frame[i], loops);
        // The two sum bytes and the end byte come from the frame itself, which is why this branch
        // does not reset tx_sum_paced.
        for (size_t i = frame.size() - 3; i < frame.size(); ++i)
            send_byte_paced(frame[i], byte_delay_loops);
        flush_input();
        // flush_input leaves this flag alone, so an old demo answer has to be cleared here.
        demo_reply_ok = kClear;
        demo_stop = kClear;
        MSComm1->setInBufferCount(0);
        MSComm1->setOutBufferCount(0);
        Timer7->stop();
        flush_input();
        wait_on_timer(Timer7, set_answer_timeout(), {&demo_stop, &demo_reply_ok, &stop_requested});
        if (demo_reply_ok) {
            // The flush cleared reply_ok and the demo receiver sets only demo_reply_ok, so the
            // common flag is set by hand.
            reply_ok = kSet;
            const auto reply = get_rx_frame(held);
            last_reply.assign(reply.begin(), reply.end());
            accepted = demoProgramReplyAccepted(reply.data(),
                                                static_cast<size_t>(std::clamp<int>(held, 0, kRxBufferSize)),
                                                dataSum(data, count));
        }
    }
    if (accepted)
        return 0;
    if (unloading)
        Timer4->start();
    return -1;
}

Status frmMain::program_block(bool split, int32_t first, int32_t last, bool retry, bool unpaced,
                              const uint8_t *buffer) {
    // Checked while the values are still signed; a negative address would turn into a huge one in
    // the casts below.
    if (first < 0 || last > 0xFFFF || last < first)
        return -1;
    for (const FrameSpan &f :
         blockFrames(split, static_cast<uint32_t>(first), static_cast<uint32_t>(last), retry)) {
        if (send_program_frame(f.address, f.count, f.retry, unpaced, buffer) != 0)
            return -1;
        // A stop ends the block as failed even if the frame just sent was accepted, so callers
        // test stop_requested before they retry.
        if (stop_requested)
            return -1;
    }
    return 0;
}

void frmMain::scale_progress_bar(int32_t first, int32_t last) {
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(1);
    // With last at 0xFBFF the maximum is 251 + 1 = 252, which is also what progressValue gives for
    // the address just past it, 0xFC00.
    if (first > 0x7FFF || last > 0x7FFF) {
        ProgressBar1->setMaximum(last / 256 + 1);
        ProgressBar1->setMinimum(first / 256);
    } else {
        ProgressBar1->setMaximum(last + 1);
        ProgressBar1->setMinimum(first);
    }
}

// Returns 0 only when all blocks were accepted. Each retry repeats a whole block, with the retry
// flag on its first frame.
Status frmMain::program_range(bool split, const uint8_t *buffer, int32_t first, int32_t last) {
    const int32_t S = first;
    // planRange raises the end in the same way; doing it here as well lets the limit check and the
    // progress display work with the same end.
    int32_t E = std::max<int32_t>(last, 0x027F);

    // The note belongs to this range alone: a limit that cut an earlier download says nothing here.
    program_ok_note_cn.clear();
    if (chip_model_text == QLatin1String("QVX73LE516AD/X2") || model_family == 2) {
        if (model_family != 0 && !capability_known)
            erase_size_for_version();
        if (auto limit = sizeLimitEnd(
                {chip_model_text.toStdString(), model_family, data_flash_size, demo_mode != 0, usable_end},
                E)) {
            beep_times(2);
            E = *limit;
            // The end has moved down, so the bar needs a new scale to match the values shown
            // later.
            scale_progress_bar(S, E);
            for (const std::string &line : sizeLimitNotice(E))
                append_msg(QString::fromStdString(line));
            append_msg(QString());
            program_ok_note_cn = QStringLiteral("(有一部分数据未下载)。");
        }
    }

    // Nothing outside the 64 KB may be sent; an empty range is a failure, not a success.
    const std::optional<RangePlan> plan = planRange(S, E, block_size, model_family);
    if (!plan)
        return -1;
    auto showProgress = [&](int64_t pastEnd, int64_t bytes) {
        ProgressBar1->setValue(progressValue(pastEnd, S, E));
        labKbyte->setText(QString::fromStdString(kbyteText(bytes)));
    };

    if (plan->oneBlock) {
        for (int attempt = 0; attempt < timing::kOneBlockTries; ++attempt) {
            const Status r =
                program_block(split, plan->single.first, plan->single.last, attempt > 0, false, buffer);
            if (stop_requested)
                return -1;
            if (r == 0) {
                // The label counts bytes from the start of the range: 0 to 0x027F is 640 bytes,
                // shown as ".625K".
                showProgress(int64_t(plan->end) + 1, int64_t(plan->end) - plan->start + 1);
                return 0;
            }
        }
        return -1;
    }

    auto lastBlock = [&] {
        for (int attempt = 0; attempt < timing::kLastBlockTries; ++attempt) {
            // program_block also returns -1 on a stop, so without this test a stopped download
            // would try the block again.
            if (stop_requested)
                return false;
            if (program_block(split, plan->lastBlock.first, plan->lastBlock.last, attempt > 0, false,
                              buffer) == 0)
                return true;
        }
        return false;
    };

    // In this order the other blocks are sent only after the last one has been accepted.
    if (plan->lastBlockFirst) {
        ProgressBar1->hide();
        if (!lastBlock())
            return -1;
    }
    ProgressBar1->show();
    ProgressBar1->setValue(ProgressBar1->minimum());

    // Leading blocks start with the short delay. Once failures in a row exceed kUnpacedFailures,
    // the full byte delay is used and stays on, even though a good block resets the failure count.
    bool paced = false;
    int failures = 0;
    for (const Block &b : plan->leading) {
        for (bool firstTry = true;; firstTry = false) {
            const Status r = program_block(split, b.first, b.last, !firstTry, !paced, buffer);
            if (stop_requested)
                return -1;
            if (r == 0) {
                failures = 0;
                break;
            }
            ++failures;
            if (failures > timing::kUnpacedFailures)
                paced = true; // for the rest of the range
            if (failures >= timing::kBlockFailures)
                return -1;
        }
        showProgress(int64_t(b.last) + 1, int64_t(b.last) - plan->start + 1);
    }

    if (!plan->lastBlockFirst) {
        if (!lastBlock())
            return -1;
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    // The last block counts at its full size here: with start 0, 512-byte blocks and a last block
    // at 1024, the label reads "1.500K" even if the range ends earlier.
    labKbyte->setText(
        QString::fromStdString(kbyteText(int64_t(plan->lastBlock.first) + plan->blockSize - plan->start)));
    return 0;
}

} // namespace isp
