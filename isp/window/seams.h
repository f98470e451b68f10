// What the window asks of the desktop goes through these hooks: message boxes, file dialogs, the
// beep and the clocks. The defaults talk to Qt; tests replace them to answer boxes, count beeps
// and move time.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

namespace isp {

// Message box styles and answers, with the values the tool's message texts were written for.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

struct WindowSeams {
    // Shows a message box; returns the button pressed (vbOK, vbYes, ...).
    std::function<int(const QString &text, int style, const QString &title)> message_box;
    // Sounds the system beep once.
    std::function<void()> beep;
    // Milliseconds since an arbitrary start, like the system tick count.
    std::function<int64_t()> tick_count_ms;
    // The time of day and date, for report lines and elapsed times.
    std::function<QDateTime()> now;
    // File dialogs; an empty result means cancelled.
    std::function<QString(const QString &title, const QString &folder, const QString &filter)> open_file_name;
    std::function<QString(const QString &title, const QString &folder, const QString &filter)> save_file_name;
    // The folder the program runs from, where the files it ships with lie (the SoftICE ROM files).
    std::function<QString()> program_folder;

    // The defaults: real boxes, beep, clocks and dialogs.
    static WindowSeams desktop();
};

} // namespace isp
