// The board run: the offline download board is connected at 115200 baud, probed until it is
// switched on, synchronised, asked for its capacity and firmware version; then the image is built,
// the board erased and the image sent in CRC program frames, in two passes. Every reply is checked
// by CRC-16 while the run lasts (crc_mode).
#include "window/frmMain.h"

#include "download/board_image.h"
#include "link/board_frames.h"
#include "window/operation_guard.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace isp {

namespace {

constexpr char kBoardSettings[] = "115200,n,8,1";
constexpr uint8_t kProbeByte = 0xAA;

constexpr uint8_t kCmdSync = 0x80;
constexpr uint8_t kCmdVersion = 0x0C;
constexpr uint8_t kCmdCapacity = 0x0E;
constexpr uint8_t kCmdErase = 0x84;
constexpr uint8_t kCmdBetweenPasses = 0x86;
constexpr uint8_t kSyncAfterProbe = 0xF3;
constexpr uint8_t kSyncAfterPasses = 0xF1;

// Reply byte 5 of 0x0E is the capacity in K, byte 4 tells whether the board has a second area;
// byte 4 of 0x0C is the firmware version. Byte 3 names the command answered.
constexpr size_t kReplyVersion = 4;
constexpr size_t kReplySecondArea = 4;
constexpr size_t kReplyCapacityK = 5;

const QString kStopLine = QStringLiteral("Operation is stop.");
const QString kStopLineCn = QStringLiteral("操作被停止.");

} // namespace

void frmMain::send_command_frame(uint8_t command, uint8_t argument) {
    const auto frame = board_command_frame(command, static_cast<uint8_t>(model_family), argument);
    MSComm1->Output(QByteArray(reinterpret_cast<const char *>(frame.data()), static_cast<int>(frame.size())));
}

std::optional<std::vector<uint8_t>> frmMain::board_exchange(uint8_t command, int timeout_ms, uint8_t argument,
                                                            std::optional<uint8_t> names) {
    flush_input();
    send_command_frame(command, argument);
    wait_on_flag_timer(timeout_ms);
    return board_reply(names);
}

std::optional<std::vector<uint8_t>> frmMain::board_reply(std::optional<uint8_t> names) {
    int16_t held = 0;
    const auto frame = get_rx_frame(held);
    last_reply.assign(frame.begin(), frame.end());
    // A garbled reply beside a good one: one of the two was not this frame's.
    if (reply_ok != kSet || reply_error == kSet)
        return std::nullopt;
    const auto reply = own_board_reply(frame, static_cast<size_t>(std::max<int16_t>(held, 0)), names);
    if (!reply)
        return std::nullopt;
    return std::vector<uint8_t>(reply->begin(), reply->end());
}

void frmMain::comTJXZ_Click() {
    OperationGuard op(*this);
    if (!op)
        return;
    textMsg->clear();
    if (!file_loaded) {
        MsgBox(QStringLiteral("    Please open file./请打开文件。    "), vbOKOnly);
        return;
    }
    // A refused limit ends here, like a missing file: no port is opened, nothing is sent.
    if (offline_set_limit() == 0)
        return;
    // Board frames carry their header whatever the last chip announced; the board's replies are
    // taken with or without one.
    frame_header = kClear;
    disable_setup_controls();
    set_button_state(2);
    crc_mode = kSet;
    board_timeout_ms = timing::kBoardFrameAnswerMs;
    if (offline_connect() == kSet && offline_read_capacity() == kSet && offline_read_version() == kSet) {
        append_msg(QStringLiteral("Connect OK. / 连接成功。"));
        append_text(QStringLiteral("\n"));
        offline_build_config();
        offline_block_crcs();
        offline_place_program();
        offline_download();
    }
    crc_mode = kClear;
    comStop_Download_Click();
}

Flag frmMain::offline_connect() {
    stop_requested = kClear;
    comStop_Download->setEnabled(true);

    if (close_port() != 0)
        MSComm1->setPortOpen(false);
    MSComm1->setCommPort(combCommPort->currentIndex() + 1);
    reply_ok = kClear;
    PortError err = MSComm1->setSettings(QString::fromLatin1(kBoardSettings));
    if (err == 0)
        err = MSComm1->setPortOpen(true);
    if (err == 0 && MSComm1->PortOpen()) {
        MSComm1->setInBufferCount(0);
        MSComm1->setOutBufferCount(0);
    }
    if (err != 0 || !MSComm1->PortOpen()) {
        append_msg(QStringLiteral("Open COM port is failure!"));
        append_msg(QStringLiteral("The COM port opened by another Program or no the COM port."));
        append_msg(QString());
        append_msg(QStringLiteral("打开串口失败!"));
        append_msg(QStringLiteral("串口已被其它程序打开或不存在。"));
        return 0;
    }
    setup_port();

    textMsg->setPlainText(QStringLiteral("We are connecting ... "));
    append_msg(QStringLiteral("正在连接..."));
    append_msg(QStringLiteral("Please turn power on."));
    append_msg(QStringLiteral("请给脱机下载板上电。"));
    append_text(QStringLiteral("\n"));

    receiver_armed = kSet;
    const Status result = offline_handshake(timing::kBoardSyncAnswerMs, kSyncAfterProbe);
    if (stop_requested) {
        board_stop_end();
        return 0;
    }
    if (result == 0)
        return kSet;
    board_no_answer_end();
    return 0;
}

Status frmMain::offline_handshake(int timeout_ms, uint8_t argument) {
    flush_input();
    // The board answers the probe byte once it is switched on. Each cycle starts from an empty
    // input, so a garbled answer cannot hold the receiver; a reply still arriving when its cycle
    // ran out gets one more cycle to complete.
    bool partial_kept = false;
    for (int cycle = 0; cycle < board_probe_cycles; ++cycle) {
        const bool arriving = rx_count > 0 && !reply_ok && !oncomm_state.resync_after_bad_crc;
        const bool keep = arriving && !partial_kept;
        if (!keep)
            flush_input();
        partial_kept = keep;
        if (MSComm1->OutBufferCount() == 0)
            MSComm1->Output(QByteArray(1, static_cast<char>(kProbeByte)));
        wait_on_flag_timer(timing::kBoardProbeCycleMs);
        if (reply_ok || stop_requested)
            break;
    }
    if (!reply_ok)
        return -1;

    for (int cycle = 0; cycle < timing::kBoardSyncCycles; ++cycle) {
        bool answered = false;
        for (int attempt = 0; attempt < timing::kBoardSyncTriesPerCycle && !answered && !stop_requested;
             ++attempt)
            answered = board_exchange(kCmdSync, timeout_ms, argument).has_value();
        if (!answered)
            return -1;
    }

    board_version = QStringLiteral("0");
    std::optional<uint8_t> version;
    for (int attempt = 0; attempt < timing::kBoardQueryTries && !stop_requested; ++attempt) {
        // Only a reply to the version command shows a version.
        const auto reply = board_exchange(kCmdVersion, timing::kBoardQueryAnswerMs, 0, kCmdVersion);
        if (reply)
            version = board_reply_byte(*reply, kReplyVersion);
        if (version)
            break;
    }
    if (version) {
        const auto digits = board_version_digits(*version);
        board_version = QString::fromLatin1(digits.data(), 2);
        const QString shown =
            QChar::fromLatin1(digits[0]) + QStringLiteral(".") + QChar::fromLatin1(digits[1]);
        append_text(QStringLiteral("Version: ") + shown + QStringLiteral("\n脱机下载固件版本号: ") + shown +
                    QStringLiteral("\n"));
    }
    return 0;
}

void frmMain::board_stop_end() {
    seams.beep();
    append_msg(kStopLine);
    append_msg(kStopLineCn);
    comStop_Download_Click();
}

Flag frmMain::offline_read_capacity() {
    for (int attempt = 0; attempt < timing::kBoardQueryTries; ++attempt) {
        // Only a reply to the capacity command counts: a late reply to another command must not
        // give the board a second area. A reply too short for both bytes counts as no answer.
        const auto reply = board_exchange(kCmdCapacity, timing::kBoardQueryAnswerMs, 0, kCmdCapacity);
        if (stop_requested) {
            board_stop_end();
            return 0;
        }
        if (!reply)
            continue;
        const auto second_area = board_reply_byte(*reply, kReplySecondArea);
        const auto capacity_k = board_reply_byte(*reply, kReplyCapacityK);
        if (second_area && capacity_k) {
            board_capacity = *capacity_k * 1024;
            board_second_area = *second_area != 0 ? kSet : kClear;
            return kSet;
        }
    }
    board_no_answer_end();
    return 0;
}

Flag frmMain::offline_read_version() {
    for (int attempt = 0; attempt < timing::kBoardQueryTries; ++attempt) {
        // Nothing is read from the reply, but it must be the reply to the version command.
        const bool answered =
            board_exchange(kCmdVersion, timing::kBoardQueryAnswerMs, 0, kCmdVersion).has_value();
        if (stop_requested) {
            board_stop_end();
            return 0;
        }
        if (answered)
            return kSet;
    }
    board_no_answer_end();
    return 0;
}

void frmMain::board_no_answer_end() {
    append_msg(QStringLiteral("Communication is failure!"));
    append_msg(QStringLiteral("连接失败。"));
    close_port();
}

Status frmMain::offline_erase_all() {
    for (int attempt = 0; attempt < timing::kBoardEraseTries && !stop_requested; ++attempt)
        if (board_exchange(kCmdErase, timing::kBoardEraseAnswerMs, 0))
            return 0;
    return -1;
}

Status frmMain::offline_command_86() {
    for (int attempt = 0; attempt < timing::kBoardBetweenPassesTries && !stop_requested; ++attempt)
        if (board_exchange(kCmdBetweenPasses, board_timeout_ms, 0))
            return 0;
    return -1;
}

void frmMain::offline_download() {
    // The ends of a download step: the pair of lines, then Stop's common end.
    auto end_with = [this](const QString &line, const QString &line_cn) {
        append_msg(line);
        append_msg(line_cn);
        comStop_Download_Click();
    };
    auto end_stopped = [this] { board_stop_end(); };
    auto end_failed_pass = [this] {
        beep_times(3);
        append_msg(QStringLiteral("Download is failure!"));
        append_msg(QStringLiteral("下载失败。"));
    };

    append_msg(QStringLiteral("We are erasing all ..."));
    append_msg(QStringLiteral("正在擦除全片内容..."));
    const Status erased = offline_erase_all();
    if (stop_requested)
        return end_stopped();
    if (erased != 0)
        return end_with(QStringLiteral("Erase application is failed."), QStringLiteral("擦除失败"));

    append_msg(QStringLiteral("We are download ..."));
    append_msg(QStringLiteral("正在下载 ..."));
    const Status first_pass =
        program_range_crc(true, board_image.data(), download::kFirstSegmentImage, download::kBoardImageLast);
    if (stop_requested)
        return end_stopped();
    if (first_pass != 0) {
        end_failed_pass();
        close_port();
        return;
    }

    const Status between = offline_command_86();
    if (stop_requested)
        return end_stopped();
    if (between != 0)
        return end_with(QStringLiteral("Erase application is failed."), QStringLiteral("下载失败。"));
    for (int cycle = 0; cycle < timing::kBoardResyncCycles; ++cycle) {
        bool answered = false;
        for (int attempt = 0; attempt < timing::kBoardResyncTriesPerCycle && !answered && !stop_requested;
             ++attempt)
            answered = board_exchange(kCmdSync, timing::kBoardResyncAnswerMs, kSyncAfterPasses).has_value();
        if (stop_requested)
            return end_stopped();
        if (!answered)
            return end_with(QStringLiteral("Erase application is failed."), QStringLiteral("下载失败。"));
    }
    // An answer to one of those exchanges that came after its wait had run out may still be on its
    // way, and it looks like the acceptance of a program frame: give it the time the board takes
    // to answer a frame, and drop it before the pass starts.
    wait_on_timer(Timer6, board_timeout_ms, {&stop_requested});
    if (stop_requested)
        return end_stopped();
    flush_input();

    Status second_pass;
    if (board_second_area) {
        download::place_second_area(board_image, code_buffer);
        second_pass = program_range_crc(true, board_image.data(), download::kSecondAreaImage,
                                        download::kSecondAreaImageLast);
    } else {
        second_pass = program_range_crc(true, board_image.data(), download::kSecondSegmentImage,
                                        download::kSecondSegmentImageLast);
    }
    if (stop_requested)
        return end_stopped();
    if (second_pass != 0)
        return end_failed_pass();
    append_msg(QStringLiteral("Download OK. / 下载成功。"));
}

void frmMain::wire_board_handlers() {
    connect(comTJXZ, &QPushButton::clicked, this, [this] { comTJXZ_Click(); });
    connect(com_TJXZ_help, &QPushButton::clicked, this, [this] { com_TJXZ_help_Click(); });
    connect(comDownSoft_ICE, &QPushButton::clicked, this, [this] { comDownSoft_ICE_Click(); });
}

} // namespace isp
