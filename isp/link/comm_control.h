// The window's serial control: one adapter over QSerialPort that keeps the meaning of the old
// communications control the tool was written against. Port numbers 1..8 (COM1..COM8) map to
// device paths (/dev/ttyS0../dev/ttyS7, or the environment variables QVX_ISP_COM1..QVX_ISP_COM8);
// line settings are a text such as "1200,n,8,1"; each arrival of bytes raises one receive event.
//
// Errors are returned as numbers (PortError: 0 = none) rather than thrown: the handlers that use
// the port run from Qt events, which must not unwind through the event loop.
#pragma once

#include "link/conventions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QSet>
#include <QString>

#include <memory>

namespace isp {

class LineModel;

class CommControl : public QObject {
    Q_OBJECT
  public:
    // Error numbers of the control.
    static constexpr int kErrInvalidValue = 380; // a settings text or property value it cannot take
    static constexpr int kErrPortOpen = 8000;    // operation not valid while the port is open
    static constexpr int kErrPortInvalid = 8002; // no such port
    static constexpr int kErrPortInUse = 8005;   // port already opened (by another program)
    static constexpr int kErrHardware = 8010;    // hardware not available
    static constexpr int kErrNotOpen = 8012;     // the port is not open
    static constexpr int kErrSetState = 8015;    // the line settings could not be applied
    static constexpr int kErrWrite = 8019;       // bytes could not be written

    static constexpr int comEvReceive = 2;

    explicit CommControl(QObject *parent = nullptr);
    ~CommControl() override;

    // COM1..COM8 to a device path; QVX_ISP_COMn overrides the default /dev/ttyS(n-1).
    static QString device_path(int port);

    int CommPort() const { return comm_port_; }
    PortError setCommPort(int port);
    QString Settings() const { return settings_; }
    // kErrInvalidValue for a text the control cannot take, a line this port cannot run (1.5 stop
    // bits; a refused rate on a closed port); kErrSetState when an open port cannot take it.
    PortError setSettings(const QString &settings);
    bool PortOpen() const;
    PortError setPortOpen(bool open);

    // Bytes waiting in the receive queue / the transmit queue (ours and the kernel's).
    int InBufferCount() const;
    int OutBufferCount() const;
    // The rate of the current settings (0 when they name none) and the time the transmit queue
    // needs to drain at that rate, in microseconds.
    int baud() const;
    int64_t output_queue_us() const;
    // Only 0 is meaningful: it empties the queue. The transmit queue is drained first (bounded
    // wait), so a frame handed over just before reaches the wire.
    PortError setInBufferCount(int count);
    PortError setOutBufferCount(int count);

    int InputLen() const { return input_len_; }
    void setInputLen(int n) { input_len_ = n < 0 ? 0 : n; }
    int InputMode() const { return input_mode_; }
    void setInputMode(int mode) { input_mode_ = mode; }
    int RThreshold() const { return r_threshold_; }
    void setRThreshold(int n) { r_threshold_ = n < 0 ? 0 : n; }
    int SThreshold() const { return s_threshold_; }
    void setSThreshold(int n) { s_threshold_ = n < 0 ? 0 : n; }
    bool NullDiscard() const { return null_discard_; }
    void setNullDiscard(bool on) { null_discard_ = on; }
    bool EOFEnable() const { return eof_enable_; }
    void setEOFEnable(bool on) { eof_enable_ = on; }

    // Reads up to InputLen bytes (all waiting bytes when InputLen is 0).
    QByteArray Input();
    // Hands bytes to the port; they are pushed to the kernel at once.
    PortError Output(const QByteArray &bytes);
    int CommEvent() const { return comm_event_; }

    // What went wrong, for the user: the description of the last error this control returned when
    // `err` is that error (naming the refused setting), otherwise the general text of `err`.
    QString error_description(PortError err) const;

    // Waits (without running events) until the transmit queue is empty or a time-out scaled to
    // the queued bytes and the baud rate has passed. True when the queue emptied.
    bool drain_output();

    // For tests: make the control refuse a baud rate as hardware that cannot run it would. Offering
    // that rate then fails at once: kErrInvalidValue on a closed port, kErrSetState on an open one
    // (which keeps its rate); opening a port whose settings hold that rate fails with kErrSetState.
    void refuse_baud_rate(int baud) { refused_rates_.insert(baud); }
    void clear_refused_rates() { refused_rates_.clear(); }

    // For tests and benchmarks: the line model (link/line_model.h). Bytes then drain from the
    // transmit queue at the line rate and reach the device only once they have crossed the line.
    void use_line_model(bool on);
    bool line_model_on() const { return line_ != nullptr; }

  signals:
    // The receive event: raised once for every arrival of bytes while RThreshold > 0.
    void OnComm();

  private:
    PortError apply_settings();
    // Notes the error and its description for error_description, and returns it.
    PortError fail(PortError err, const QString &description);
    void on_ready_read();
    int kernel_output_queue() const;

    QSerialPort port_;
    int comm_port_ = 1;
    QString settings_ = QStringLiteral("9600,n,8,1");
    int input_len_ = 0;
    int input_mode_ = 0;
    int r_threshold_ = 0;
    int s_threshold_ = 0;
    bool null_discard_ = false;
    bool eof_enable_ = false;
    int comm_event_ = 0;
    QSet<int> refused_rates_;
    int last_error_ = 0;
    QString last_error_text_;
    std::unique_ptr<LineModel> line_;
};

} // namespace isp
