/*
 * Runs a serial port through numbered ports, a settings text and numeric errors. The text in
 * settings_ is the one source of the line parameters: it is parsed again whenever they are applied
 * or the rate is needed. Output goes straight to QSerialPort or, when a line model is on, through
 * that model, and counting, draining and clearing the queue follow the same choice. The model is
 * attached only while the port is open. Arriving bytes raise OnComm, and the receiver then fetches
 * them with Input.
 */
#include "link/comm_control.h"

#include "link/comm_settings.h"
#include "link/line_model.h"
#include "link/line_queue.h"
#include "link/timing.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>

#include <sys/ioctl.h>
#include <termios.h>

namespace isp {

CommControl::CommControl(QObject *parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &CommControl::on_ready_read);
}

// Queued bytes get a bounded chance to leave first. The model is detached before the close because
// it was given the port's handle, which is no longer valid afterwards.
CommControl::~CommControl() {
    if (port_.isOpen()) {
        drain_output();
        if (line_)
            line_->detach();
        port_.close();
    }
}

void CommControl::use_line_model(bool on) {
    if (on == (line_ != nullptr))
        return;
    if (!on) {
        // Bytes still queued in the model would be lost with it, so they are given time to leave
        // before it is detached and destroyed.
        drain_output();
        line_->detach();
        line_.reset();
        return;
    }
    line_ = std::make_unique<LineModel>();
    // On a closed port the model stays unattached until setPortOpen attaches it.
    if (port_.isOpen())
        line_->attach(static_cast<int>(port_.handle()), baud());
}

int CommControl::baud() const {
    const auto s = parse_line_settings(settings_.toStdString());
    return s ? s->baud : 0;
}

int64_t CommControl::output_queue_us() const {
    return line_time_us(OutBufferCount(), baud());
}

// Port 3 gives /dev/ttyS2 unless QVX_ISP_COM3 is set; an empty variable counts as unset. The
// environment is read at each call, so a changed variable takes effect at the next open.
QString CommControl::device_path(int port) {
    const QByteArray name = QByteArrayLiteral("QVX_ISP_COM") + QByteArray::number(port);
    const QByteArray over = qgetenv(name.constData());
    if (!over.isEmpty())
        return QString::fromLocal8Bit(over);
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

// The number is frozen while the port is open because apply_settings derives the device path from
// it again, and that path must belong to the device in use.
PortError CommControl::setCommPort(int port) {
    if (port_.isOpen())
        return fail(kErrPortOpen, QStringLiteral("The port number cannot change while the port is open."));
    if (port < 1 || port > 8)
        return fail(kErrPortInvalid,
                    QStringLiteral("Invalid port number %1: the ports are COM1 to COM8.").arg(port));
    comm_port_ = port;
    return 0;
}

PortError CommControl::setSettings(const QString &settings) {
    const auto parsed = parse_line_settings(settings.toStdString());
    if (!parsed)
        return fail(kErrInvalidValue, QStringLiteral("Invalid property value: \"%1\" is not a line settings "
                                                     "text such as 9600,n,8,1.")
                                          .arg(settings));
    // Linux drives 1 or 2 stop bits only; taking 1.5 would quietly send 1.
    if (parsed->stop_bits_x10 == 15)
        return fail(kErrInvalidValue,
                    QStringLiteral("Invalid property value: %1 asks for 1.5 stop bits, which "
                                   "a serial port on Linux cannot send. Choose 1 or 2.")
                        .arg(settings));
    // A rate the port cannot run is refused when it is offered, open port or not, so that a caller
    // probing rates learns it at once instead of from a later open that fails.
    if (!port_.isOpen() && refused_rates_.contains(parsed->baud))
        return fail(
            kErrInvalidValue,
            QStringLiteral("Invalid property value: the port cannot run at %1 baud.").arg(parsed->baud));
    const QString previous = settings_;
    // Stored before it is applied, because apply_settings reads settings_ and takes no argument.
    // On a closed port the text just waits here for the next open.
    settings_ = settings;
    if (port_.isOpen()) {
        const int err = apply_settings();
        if (err != 0) {
            settings_ = previous;
            // The refusal may have come after the rate or stop bits had already changed, so the
            // previous text is applied again as well as restored.
            apply_settings();
            return fail(err, QStringLiteral("The port cannot take the settings %1.").arg(settings));
        }
    }
    return 0;
}

// Returns a bare error number without noting a description; setSettings and setPortOpen add one
// that suits their own step.
PortError CommControl::apply_settings() {
    const auto s = parse_line_settings(settings_.toStdString());
    if (!s)
        return kErrInvalidValue;
    if (refused_rates_.contains(s->baud) || s->stop_bits_x10 == 15)
        return kErrSetState;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s->parity) {
    case 'e':
        parity = QSerialPort::EvenParity;
        break;
    case 'o':
        parity = QSerialPort::OddParity;
        break;
    case 'm':
        parity = QSerialPort::MarkParity;
        break;
    case 's':
        parity = QSerialPort::SpaceParity;
        break;
    default:
        break;
    }
    const QSerialPort::StopBits stop = s->stop_bits_x10 == 20 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    if (!port_.setBaudRate(s->baud) || !port_.setStopBits(stop) ||
        !port_.setFlowControl(QSerialPort::NoFlowControl))
        return kErrSetState;
    // The model follows only once the port has accepted the rate, so that both run at the same
    // speed.
    if (line_)
        line_->set_baud(s->baud);
    const bool framing =
        port_.setParity(parity) && port_.setDataBits(static_cast<QSerialPort::DataBits>(s->data_bits));
    // A pseudo-terminal always runs 8 data bits without parity (the kernel forces it) and has no
    // wire to get wrong; every real port must take the framing asked for.
    if (!framing && !device_path(comm_port_).startsWith(QStringLiteral("/dev/pts/")))
        return kErrSetState;
    return 0;
}

bool CommControl::PortOpen() const {
    return port_.isOpen();
}

// Closing a port that is already closed succeeds, while opening one that is already open is an
// error. A failed open leaves the port closed.
PortError CommControl::setPortOpen(bool open) {
    if (!open) {
        if (port_.isOpen()) {
            drain_output();
            if (line_)
                line_->detach();
            port_.close();
        }
        return 0;
    }
    const QString path = device_path(comm_port_);
    if (port_.isOpen())
        return fail(kErrPortInUse, QStringLiteral("Port already open."));
    if (!parse_line_settings(settings_.toStdString()))
        return fail(kErrInvalidValue, QStringLiteral("Invalid property value: \"%1\".").arg(settings_));
    port_.setPortName(path);
    if (!port_.open(QIODevice::ReadWrite)) {
        const auto e = port_.error();
        // Number and text are both taken before clearError, which resets them.
        const QString why = port_.errorString();
        port_.clearError();
        switch (e) {
        case QSerialPort::DeviceNotFoundError:
            return fail(kErrPortInvalid,
                        QStringLiteral("COM%1 (%2) does not exist: %3.").arg(comm_port_).arg(path, why));
        case QSerialPort::PermissionError:
            return fail(kErrPortInUse, QStringLiteral("COM%1 (%2) is in use by another program or not open "
                                                      "to this user: %3.")
                                           .arg(comm_port_)
                                           .arg(path, why));
        default:
            return fail(kErrHardware,
                        QStringLiteral("COM%1 (%2) is not available: %3.").arg(comm_port_).arg(path, why));
        }
    }
    // The settings go on after the open, since only then does the device itself accept or refuse
    // them.
    const int err = apply_settings();
    if (err != 0) {
        port_.close();
        return fail(
            err,
            QStringLiteral("COM%1 (%2) cannot take the settings %3.").arg(comm_port_).arg(path, settings_));
    }
    if (line_)
        line_->attach(static_cast<int>(port_.handle()), baud());
    // An event from an earlier session must not show up as one of this session.
    comm_event_ = 0;
    return 0;
}

// Asks the kernel how many bytes the driver has yet to send; these are no longer counted by
// bytesToWrite. A failed query counts as an empty queue.
int CommControl::kernel_output_queue() const {
    if (!port_.isOpen())
        return 0;
    int queued = 0;
    if (::ioctl(static_cast<int>(port_.handle()), TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

int CommControl::InBufferCount() const {
    if (!port_.isOpen())
        return 0;
    return static_cast<int>(port_.bytesAvailable());
}

int CommControl::OutBufferCount() const {
    if (!port_.isOpen())
        return 0;
    // With a model on, its count stands for the whole queue, and the port's own buffers are not
    // added.
    if (line_)
        return line_->count();
    return static_cast<int>(port_.bytesToWrite()) + kernel_output_queue();
}

PortError CommControl::setInBufferCount(int count) {
    if (!port_.isOpen())
        return kErrNotOpen;
    if (count != 0)
        return kErrInvalidValue;
    port_.clear(QSerialPort::Input);
    return 0;
}

PortError CommControl::setOutBufferCount(int count) {
    if (!port_.isOpen())
        return kErrNotOpen;
    if (count != 0)
        return kErrInvalidValue;
    // What has drained is on the wire; only bytes that could not leave in time are thrown away.
    // (On a pseudo-terminal a flush would also wipe what the peer has not read yet.)
    if (!drain_output()) {
        // Both places are emptied: bytes the model still holds and bytes already handed to the
        // port.
        if (line_)
            line_->clear();
        port_.clear(QSerialPort::Output);
    }
    return 0;
}

// Blocks the calling thread without running events. A closed port has nothing to send and counts
// as drained.
bool CommControl::drain_output() {
    if (!port_.isOpen())
        return true;
    const int rate = baud() > 0 ? baud() : timing::kDrainBaudWithoutSettings;
    // Twice the time the queued bytes need on the wire, plus a margin.
    const int64_t budget_us = std::min<int64_t>(
        timing::kDrainLimitUs, timing::kDrainMarginUs + 2 * line_time_us(OutBufferCount(), rate));
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Without an event loop running, QSerialPort would keep its buffered bytes, so each pass
        // pushes them to the kernel itself.
        port_.flush();
        const int queued = OutBufferCount();
        if (queued == 0)
            return true;
        // Tested after the count, so a queue that emptied during the last sleep still counts as
        // drained even when the budget is spent.
        if (t.nsecsElapsed() / 1000 > budget_us)
            return false;
        // Sleep about as long as the queue still needs, but look again at least every 0.5 ms.
        const int64_t left = line_time_us(queued, rate) - timing::kDrainWakeEarlyUs;
        // The clamp also turns a negative remainder, which arises when the queue needs less time
        // than the early-wake allowance, into the shortest sleep.
        QThread::usleep(static_cast<unsigned long>(
            std::clamp<int64_t>(left, timing::kDrainShortestSleepUs, timing::kDrainLongestSleepUs)));
    }
}

QByteArray CommControl::Input() {
    if (!port_.isOpen())
        return {};
    QByteArray bytes = input_len_ == 0 ? port_.readAll() : port_.read(input_len_);
    // Zero bytes are removed after the read, so the result can be shorter than InputLen, or empty
    // although bytes were waiting.
    if (null_discard_)
        bytes.replace(QByteArray(1, '\0'), QByteArray());
    return bytes;
}

PortError CommControl::Output(const QByteArray &bytes) {
    if (!port_.isOpen())
        return kErrNotOpen;
    if (line_) {
        line_->write(reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size()));
        return 0;
    }
    if (port_.write(bytes) != bytes.size())
        return kErrWrite;
    // A write only fills QSerialPort's buffer; the flush starts sending now instead of at the next
    // return to the event loop.
    port_.flush();
    return 0;
}

PortError CommControl::fail(PortError err, const QString &description) {
    last_error_ = err;
    last_error_text_ = description;
    return err;
}

QString CommControl::error_description(PortError err) const {
    // Before the first error last_error_ is 0 and its text is empty, so the switch answers for 0.
    // A later success does not clear the noted error.
    if (err == last_error_ && !last_error_text_.isEmpty())
        return last_error_text_;
    switch (err) {
    case 0:
        return QString();
    case kErrInvalidValue:
        return QStringLiteral("Invalid property value.");
    case kErrPortOpen:
        return QStringLiteral("Operation not valid while the port is opened.");
    case kErrPortInvalid:
        return QStringLiteral("Invalid port number.");
    case kErrPortInUse:
        return QStringLiteral("Port already open.");
    case kErrHardware:
        return QStringLiteral("The device is not available.");
    case kErrNotOpen:
        return QStringLiteral("Operation valid only when the port is open.");
    case kErrSetState:
        return QStringLiteral("The port cannot take these settings.");
    case kErrWrite:
        return QStringLiteral("The bytes could not be written to the port.");
    default:
        return QStringLiteral("Serial port error %1.").arg(err);
    }
}

void CommControl::on_ready_read() {
    // Bytes below the threshold stay buffered and count towards the next arrival: with a threshold
    // of 3, arrivals of 2 and then 1 raise one event, at the second. A threshold of 0 turns events
    // off.
    if (r_threshold_ <= 0 || port_.bytesAvailable() < r_threshold_)
        return;
    // Set before the signal, so that a directly connected handler already reads the new value from
    // CommEvent.
    comm_event_ = comEvReceive;
    emit OnComm();
}

} // namespace isp
