// Sending a range of the board image: 512-byte blocks of CRC program frames of up to 128 bytes,
// each written in one piece and answered by the board; a failed block is sent again with the
// retry flag on its first frame.
#include "window/frmMain.h"

#include "link/board_frames.h"
#include "link/program_frames.h"

#include <QLabel>
#include <QProgressBar>

namespace isp {

Status frmMain::send_program_frame_crc(const uint8_t *image, uint32_t address, uint16_t count, bool retry) {
    flush_input();
    const std::vector<uint8_t> frame = crc_program_frame(image, kCodeBufferSize, address, count, retry);
    if (frame.empty())
        return -1; // nothing outside the image is ever sent
    MSComm1->Output(QByteArray(reinterpret_cast<const char *>(frame.data()), static_cast<int>(frame.size())));
    wait_on_flag_timer(board_timeout_ms);
    // Accepted only by its own answer: a late answer to an earlier frame looks the same.
    if (board_reply(kBoardAccepted))
        return 0;
    if (unloading)
        Timer4->start();
    return -1;
}

Status frmMain::program_block_crc(bool split, const uint8_t *image, int32_t from, int32_t to, bool retry) {
    if (from < 0 || to > 0xFFFF || to < from)
        return -1;
    for (const FrameSpan &f :
         crc_block_frames(split, static_cast<uint32_t>(from), static_cast<uint32_t>(to), retry)) {
        if (send_program_frame_crc(image, f.address, f.count, f.retry) != 0)
            return -1;
        if (stop_requested)
            return -1;
    }
    return 0;
}

Status frmMain::program_range_crc(bool split, const uint8_t *image, int32_t first, int32_t last) {
    const std::optional<CrcRangePlan> plan = plan_crc_range(first, last);
    if (!plan)
        return -1;
    const auto s = static_cast<int32_t>(plan->start);
    ProgressBar1->setMinimum(s);
    ProgressBar1->setMaximum(last + 1);
    ProgressBar1->setValue(s);
    progress_bar_mode(QStringLiteral("DOWN LOAD"));
    labKbyte->show();
    auto show_progress = [&](int32_t block_end) {
        ProgressBar1->setValue(block_end + 1);
        labKbyte->setText(QString::fromStdString(kbyteText(int64_t(block_end) - s + 1)));
    };

    for (const Block &b : plan->middle) {
        bool sent = false;
        for (int attempt = 0; attempt < timing::kBoardBlockTries && !sent; ++attempt) {
            sent = program_block_crc(split, image, static_cast<int32_t>(b.first),
                                     static_cast<int32_t>(b.last), attempt > 0) == 0;
            if (stop_requested)
                return -1;
        }
        if (!sent)
            return -1;
        show_progress(static_cast<int32_t>(b.last));
    }

    for (int attempt = 0; attempt < timing::kBoardLastPartTries; ++attempt) {
        if (stop_requested)
            return -1;
        if (program_block_crc(split, image, static_cast<int32_t>(plan->last_part.first), last, attempt > 0) ==
            0) {
            show_progress(last);
            // The label stays in its place, empty, for the downloads that follow.
            progress_bar_mode(QStringLiteral("HIDE"));
            return 0;
        }
    }
    return -1;
}

} // namespace isp
