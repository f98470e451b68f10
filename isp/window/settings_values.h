// The "Settings" section of the per-user store as plain values: what each key means, its default,
// and how a stored text becomes a value. No widget and no store is touched here, so start-up can
// read a damaged or hand-edited file without ever leaving a control in a state it cannot have.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace settings {

// Keys of the section "Settings", as they appear in the file.
inline const QString kSection = QStringLiteral("Settings");
inline const QString kMainLeft = QStringLiteral("MainLeft");
inline const QString kMainTop = QStringLiteral("MainTop");
inline const QString kMainWidth = QStringLiteral("MainWidth");
inline const QString kMainHeight = QStringLiteral("MainHeight");
inline const QString kDeviceProducts = QStringLiteral("DeviceProducts");
inline const QString kOptionBits = QStringLiteral("安全锁");
inline const QString kFilePath = QStringLiteral("FilePath");
inline const QString kFillByte = QStringLiteral("fillbyte");
inline const QString kComPort = QStringLiteral("COM_port");
inline const QString kBeepYesNo = QStringLiteral("BeepYesNo");
inline const QString kDelayReDownload = QStringLiteral("Dalay_ReDownLoad");
inline const QString kWriteOkCount = QStringLiteral("Write_OK_Count");

// One serial format as the list indexes of its four combo boxes.
struct SerialChoice {
    int baud = 2;
    int parity = 0;
    int data_bits = 0;
    int stop_bits = 0;
    bool operator==(const SerialChoice &) const = default;
};

// Number of entries in each list the settings index; a stored index outside its list is refused.
struct ListSizes {
    int models = 33;
    int com_ports = 8;
    int redownload_delays = 8; // "9" down to "2"
    int user_code_bauds = 12;  // 115200 down to 1200
    int demo_bauds = 9;        // 115200 down to 2400, without 12800 and 11520
    int parities = 3;          // "Even", "Odd", "None"
    int data_bits = 4;         // "8", "7", "6", "5"
    int stop_bits = 3;         // "1", "1.5", "2"
};

// Window position and size in twips (never written by the tool, only read at start-up).
struct WindowGeometry {
    int left = 0;
    int top = 0;
    int width = 12000;
    int height = 9045;
    bool operator==(const WindowGeometry &) const = default;
};

struct StoredSettings {
    int device_products = 0; // index of the model list
    int option_bits = 2;     // "安全锁": 4 double speed YES, 2 Option1(0), 1 Option2(0)
    QString file_path;       // last file chosen in the Open dialog; default the program folder
    bool fill_ff = false;    // "fillbyte": "FF" or "00"
    int com_port = 0;        // 0 is COM1
    SerialChoice user_code{2, 2, 0, 0};
    SerialChoice demo_download{2, 0, 0, 0};
    SerialChoice demo_user_code{2, 0, 0, 0};
    bool beep = true;         // "BeepYesNo"
    int redownload_delay = 4; // index of the delay list; 4 is 5 seconds
    QString write_ok_count = QStringLiteral("0");
    bool operator==(const StoredSettings &) const = default;
};

// Reads one key of the section; nullopt when the key is missing.
using SettingsLookup = std::function<std::optional<QString>(const QString &key)>;

// The number in a stored text: blanks around it are allowed, anything else around it is not;
// a fraction is rounded to the nearest whole number (halves to the even one). nullopt when the
// text is not a number or the number does not fit in 16 bits.
std::optional<int> stored_int16(const QString &text);

// Every value of the section; a missing key, a text that is not a number and an index outside
// its list each give that value's default. `program_folder` is the default of "FilePath".
StoredSettings parse_settings(const SettingsLookup &lookup, const ListSizes &sizes,
                              const QString &program_folder);
WindowGeometry parse_geometry(const SettingsLookup &lookup);

// The keys the deferred save writes, in the order it writes them (without "FilePath", which only
// the Open dialog writes, and without the window geometry, which nobody writes).
std::vector<std::pair<QString, QString>> settings_to_pairs(const StoredSettings &values);

// The serial-setting keys of the custom-command and ISP DEMO pages, in save order.
std::vector<std::pair<QString, QString>> serial_settings_to_pairs(const StoredSettings &values);

} // namespace settings
