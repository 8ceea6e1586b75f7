#include "link/DeviceSerialPort.h"

#include "link/DevicePlatform.h"
#include "link/LineSettings.h"
#include "link/Log.h"
#include "link/PortLocks.h"
#include "link/SerialPortError.h"

namespace quintrel {

DeviceSerialPort::DeviceSerialPort(PortTable ports, QObject* parent) : SerialPort(parent), ports_(std::move(ports)) {
  port_.setFlowControl(QSerialPort::NoFlowControl);
  connect(&port_, &QSerialPort::errorOccurred, this, &DeviceSerialPort::onError);
}

DeviceSerialPort::~DeviceSerialPort() { close(); }

void DeviceSerialPort::setCommPort(int port) {
  if (port < 1 || port > PORT_COUNT) {
    throw SerialPortError({.reason = PortFailure::Reason::NoSuchPort, .port = port});
  }
  commPort_ = port;
}

void DeviceSerialPort::setPorts(const PortTable& ports) {
  if (!port_.isOpen()) {
    ports_ = ports;
  }
}

void DeviceSerialPort::setSettings(const QString& settings) {
  const LineSettings line = ParseLineSettings(settings);
  qCInfo(lcLink, "line settings %s", qUtf8Printable(settings));
  port_.setBaudRate(line.baudRate);
  port_.setParity(line.parity);
  port_.setDataBits(line.dataBits);
  port_.setStopBits(line.stopBits);
}

void DeviceSerialPort::setPortOpen(bool open) {
  if (open) {
    this->open();
  } else {
    close();
  }
}

void DeviceSerialPort::open() {
  if (port_.isOpen()) {
    return;
  }
  using Reason = PortFailure::Reason;
  const QString path = ports_[commPort_ - 1].devicePath;
  if (path.isEmpty()) {
    throw SerialPortError({.reason = Reason::NoDevice, .port = commPort_});
  }
  // Nobody holds a device that is not there; and the serial library would
  // first take a lock file for it, or clear another program's away.
  if (const QString missing = platform::WhyMissing(path); !missing.isEmpty()) {
    throw SerialPortError({.reason = Reason::DeviceMissing, .devicePath = path, .systemMessage = missing});
  }
  // The serial library takes a lock without its own program name for
  // stale and would remove it, and reads whatever stands at its lock file's
  // name: other programs' lock files are looked at here first.
  HonourLockFiles(path);
  // The serial library's open sets the line up at once, and on close sets
  // back what it found, which a program reading the line would notice: a
  // device held in a way it does not honour, or not for the superuser, is
  // claimed before it gets there. Tools that hold a port with flock() see
  // it held meanwhile.
  switch (claim_.take(path)) {
    case platform::DeviceClaim::Outcome::Taken:
    case platform::DeviceClaim::Outcome::Unopened: break;
    case platform::DeviceClaim::Outcome::Locked: throw SerialPortError({.reason = Reason::Flocked, .devicePath = path});
    case platform::DeviceClaim::Outcome::Exclusive:
      throw SerialPortError({.reason = Reason::OpenExclusively, .devicePath = path});
  }
  port_.setPortName(path);
  failed_ = false;
  if (port_.open(platform::OpenMode())) {
    qCDebug(lcLink, "%s opened", qUtf8Printable(path));
    openedPath_ = path;
    device_ = port_.handle();
    queueReported_ = platform::ReportsQueue(*device_);
    queued_ = false;
    return;
  }
  claim_.release();
  const QSerialPort::SerialPortError error = port_.error();
  const QString reason = port_.errorString();
  port_.clearError();
  if (error == QSerialPort::PermissionError) {
    if (platform::AccessDenied(path)) {
      const platform::DeviceUsers users = platform::WhoMayUse(path);
      throw SerialPortError({.reason = Reason::PermissionDenied,
                             .devicePath = path,
                             .systemMessage = reason,
                             .serialError = error,
                             .ownerGroup = users.group,
                             .owner = users.owner});
    }
    // Ours to use, yet refused: the serial library could not make its lock
    // file, or another program holds the port.
    if (const std::optional<PortFailure> problem = LockFileProblem(path)) {
      throw SerialPortError(*problem);
    }
    throw SerialPortError(
        {.reason = Reason::HeldBySystem, .devicePath = path, .systemMessage = reason, .serialError = error});
  }
  // Windows' own words for a COM name nothing stands behind are "File not found.".
  if (error == QSerialPort::DeviceNotFoundError) {
    throw SerialPortError({.reason = Reason::NoDevice, .port = commPort_});
  }
  throw SerialPortError({.reason = platform::HeldElsewhere(reason) ? Reason::HeldBySystem : Reason::System,
                         .devicePath = path,
                         .systemMessage = reason,
                         .serialError = error});
}

void DeviceSerialPort::close() {
  if (!port_.isOpen()) {
    return;
  }
  qCDebug(lcLink, "%s closed", qUtf8Printable(openedPath_));
  closing_ = true;
  straight_.release(port_.handle());
  device_.reset();
  port_.close();
  port_.clearError();
  claim_.release();
  closing_ = false;
}

void DeviceSerialPort::output(QByteArrayView bytes) {
  if (!device_) {
    return;
  }
  if (queued_ && port_.bytesToWrite() == 0) {
    queued_ = false;
  }
  if (!queued_) {
    // Straight to the system while nothing waits in the port's queue: the
    // bytes leave within the tick, and the event loop is not woken twice
    // to switch a write notifier on and off for nine bytes.
    const platform::StraightWrite straight = straight_.write(*device_, bytes);
    if (!straight.failure.isEmpty()) {
      reportFailure(straight.failure);
      return;
    }
    bytes = bytes.sliced(straight.taken);
    if (bytes.isEmpty()) {
      return;
    }
  }
  // A full line: the rest waits in the port's queue, in order.
  port_.write(bytes.data(), bytes.size());
  queued_ = true;
}

qint64 DeviceSerialPort::pendingBytes() const {
  // The system's own output queue counts too, where the device reports it:
  // a frame still there a tick later means the line is held up. Asked on
  // every tick, so a device that never tells is not asked. A straight write
  // the system has not finished is still there too.
  return (queued_ ? port_.bytesToWrite() : 0) + straight_.unfinished() +
         (queueReported_ && device_ ? platform::SystemQueued(*device_) : 0);
}

void DeviceSerialPort::discardPending() {
  if (device_) {
    straight_.discard(*device_);
    port_.clear(QSerialPort::Output);
    queued_ = false;
  }
}

void DeviceSerialPort::onError(QSerialPort::SerialPortError error) {
  if (error == QSerialPort::NoError || closing_ || !port_.isOpen()) {
    return;
  }
  reportFailure(port_.errorString());
}

void DeviceSerialPort::reportFailure(const QString& reason) {
  // The line goes on failing until the port is closed; say it once.
  if (!failed_) {
    failed_ = true;
    emit lineFailed(openedPath_, reason);
  }
}

}  // namespace quintrel
