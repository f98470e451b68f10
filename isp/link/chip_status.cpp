// The chip facts of a boot-loader connection: the option read (0x50), the report in textMsg and on
// the Test Option labels, and the firmware-version tables used when the chip sent no capability byte.
#include "window/frmMain.h"

#include "link/legacy_numbers.h"
#include "link/status_frame.h"
#include "window/controls.h"

#include <QLabel>

namespace isp {

// Asks for the options until a reply decodes or the tries run out. The returned number covers the
// port alone: 0 also comes back when no try was answered, so a caller learns the outcome from
// options_read, which is cleared first and set only after a decoded reply.
PortError frmMain::read_options(bool paced) {
    options_read = kClear;
    if (PortError err = open_port())
        return err;
    flush_input();
    const int pause = paced ? timing::kCommandBytePauseMs : 0;
    std::optional<OptionReply> answer;
    for (int attempt = 0; attempt < timing::kOptionReadTries && !answer; ++attempt) {
        if (attempt > 0) {
            MSComm1->setInBufferCount(0);
            MSComm1->setOutBufferCount(0);
            delay_ms(timing::kOptionReadRetryPauseMs);
        }
        receiver_armed = kSet;
        delay_ms(timing::kCommandLeadMs);
        send_frame_header(pause);
        // The header has already gone out when the sum is cleared, so the sum starts with the 0x6A
        // byte.
        tx_sum = 0;
        for (uint8_t b : {0x6A, 0x00, 0x06, 0x50})
            send_byte(b, pause);
        send_sum();
        send_byte(0x16, pause);
        wait_on_timer(Timer7, timing::kOptionReadAnswerMs, {&reply_ok, &stop_requested});
        if (reply_ok) {
            // The count is capped at the buffer size so that the decoder is never told of more
            // bytes than rx_buffer can hold.
            answer = decodeOptionReply(rx_buffer.data(),
                                       static_cast<size_t>(std::min<int>(rx_count, kRxBufferSize)));
            // A reply too short for the option fields is no answer: the next try asks again.
            if (!answer)
                reply_ok = kClear;
        }
    }
    if (!answer)
        return 0;
    options_read = kSet;
    // The order matters: report_chip_info stores firmware_version and protocol_letter, and the
    // labels are built from those two fields.
    report_chip_info(answer->version, answer->letter, answer->options);
    show_chip_info_labels(answer->version, answer->letter, answer->options, 0);
    return 0;
}

void frmMain::report_chip_info(uint8_t version, uint8_t letter, uint8_t options) {
    double_speed = kClear;
    firmware_version = QString::fromStdString(firmwareVersionText(version));
    // Has to follow the assignment of firmware_version, because the table lookup reads that field
    // and not the version byte.
    if (model_family != 0 && !capability_known)
        frame_header_for_version();
    // A letter byte of 0 means the chip named none.
    protocol_letter = letter ? QString(QChar(letter)) : QString();
    ChipReport report = chipReportLines(chip_model_text.toStdString(), firmware_version.toStdString(),
                                        static_cast<char>(letter), options);
    for (const std::string &line : report.lines)
        append_msg(QString::fromStdString(line));
    double_speed = report.doubleSpeed ? kSet : kClear;
}

// The version, the letter and the last argument are ignored; the captions come from the fields
// report_chip_info stored. Label 0 is the anchor that gives the other labels their x position.
void frmMain::show_chip_info_labels(uint8_t, uint8_t, uint8_t options, int16_t) {
    hide_chip_info_labels();
    QLabel *fixed = LabLock[0];
    fixed->setEnabled(true);
    fixed->setVisible(true);
    fixed->move(px(800), fixed->y());
    for (const ChipLabel &l : chipInfoLabels(chip_model_text.toStdString(), firmware_version.toStdString(),
                                             protocol_letter.toStdString(), options)) {
        QLabel *label = LabLock[static_cast<size_t>(l.index)];
        label->setText(QString::fromStdString(l.caption));
        int top = label->y();
        // Reads label 1 where it stands now, so an entry that moves label 1 has to come earlier in
        // the list than one placed below it.
        if (l.belowModel)
            top = LabLock[1]->y() + px(230);
        else if (l.top)
            top = px(*l.top);
        label->move(fixed->x(), top);
        if (l.width)
            label->resize(px(*l.width), label->height());
        label->setEnabled(true);
        label->setVisible(true);
    }
}

void frmMain::hide_chip_info_labels() {
    for (size_t i = 1; i <= 8; ++i) {
        LabLock[i]->setVisible(false);
        LabLock[i]->setEnabled(false);
    }
}

void frmMain::erase_size_for_version() {
    data_flash_size =
        static_cast<int16_t>(eraseSizeForVersionIndex(versionIndex(firmware_version.toStdString())));
}

// Gives both header flags the same answer and drops a half-matched header, so that matching starts
// afresh under the new setting.
void frmMain::frame_header_for_version() {
    header_capable = frameHeaderForVersionIndex(versionIndex(firmware_version.toStdString())) ? kSet : kClear;
    frame_header = header_capable;
    rx_header1_seen = kClear;
    rx_header2_seen = kClear;
}

} // namespace isp
