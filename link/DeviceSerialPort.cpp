#include "link/DeviceSerialPort.h"

#include "link/LineSettings.h"
#include "link/PortLocks.h"
#include "link/SerialPortError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quintrel {

namespace {

// The board never answers, so the port is opened for writing only where
// the system allows that; Windows' serial driver (and Wine's) refuse a
// write-only open.
#ifdef Q_OS_WIN
constexpr QIODevice::OpenMode OPEN_MODE = QIODevice::ReadWrite;
#else
constexpr QIODevice::OpenMode OPEN_MODE = QIODevice::WriteOnly;
#endif

#ifdef Q_OS_UNIX
QString OwnerGroup(const QString& devicePath) {
  struct stat info {};
  if (::stat(QFile::encodeName(devicePath).constData(), &info) != 0) {
    return {};
  }
  const group* owner = ::getgrgid(info.st_gid);
  return owner != nullptr ? QString::fromLocal8Bit(owner->gr_name) : QString();
}

bool AccessDenied(const QString& devicePath) {
  return ::access(QFile::encodeName(devicePath).constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

#endif

}  // namespace

DeviceSerialPort::DeviceSerialPort(PortTable ports, QObject* parent)
    : SerialPort(parent), ports_(std::move(ports)) {
  port_.setFlowControl(QSerialPort::NoFlowControl);
  connect(&port_, &QSerialPort::errorOccurred, this, &DeviceSerialPort::onError);
}

DeviceSerialPort::~DeviceSerialPort() { close(); }

void DeviceSerialPort::setCommPort(int port) {
  if (port < 1 || port > PORT_COUNT) {
    throw SerialPortError(SerialPortError::Cause::NoDevice, {},
                          QStringLiteral("there is no port COM%1").arg(port));
  }
  commPort_ = port;
}

void DeviceSerialPort::setSettings(const QString& settings) {
  const LineSettings line = ParseLineSettings(settings);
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
  const QString path = ports_[commPort_ - 1].devicePath;
  if (path.isEmpty()) {
    throw SerialPortError(SerialPortError::Cause::NoDevice, {},
                          QStringLiteral("No serial device stands behind COM%1.").arg(commPort_));
  }
  // The serial library takes a lock without its own program name for
  // stale and would remove it: another program's live lock is honoured here.
  if (const long holder = LiveLockHolder(path); holder != 0) {
    throw SerialPortError(SerialPortError::Cause::InUse, path,
                          QStringLiteral("the device is locked by process %1").arg(holder));
  }
  port_.setPortName(path);
  failed_ = false;
  if (port_.open(OPEN_MODE)) {
#ifdef Q_OS_UNIX
    // Tools that hold a port with flock() are honoured, and see it held.
    if (!TryFlock(int(port_.handle()))) {
      close();
      throw SerialPortError(SerialPortError::Cause::InUse, path, QStringLiteral("another program has it locked"));
    }
#endif
    openedPath_ = path;
    return;
  }
  const QSerialPort::SerialPortError error = port_.error();
  const QString reason = port_.errorString();
  port_.clearError();
  if (error == QSerialPort::PermissionError) {
#ifdef Q_OS_UNIX
    if (AccessDenied(path)) {
      throw SerialPortError(SerialPortError::Cause::PermissionDenied, path, reason, OwnerGroup(path));
    }
#endif
    // Readable and writable, yet refused: another program holds the port.
    // On Windows "access denied" means just that.
    throw SerialPortError(SerialPortError::Cause::InUse, path, reason);
  }
  throw SerialPortError(SerialPortError::Cause::Other, path, reason);
}

void DeviceSerialPort::close() {
  if (!port_.isOpen()) {
    return;
  }
  closing_ = true;
  port_.close();
  port_.clearError();
  closing_ = false;
}

void DeviceSerialPort::output(QByteArrayView bytes) {
  if (!port_.isOpen()) {
    return;
  }
#ifdef Q_OS_UNIX
  if (port_.bytesToWrite() == 0) {
    // Straight to the system while nothing waits in the port's queue: the
    // bytes leave within the tick, and the event loop is not woken twice
    // to switch a write notifier on and off for nine bytes.
    const ssize_t written = ::write(port_.handle(), bytes.data(), std::size_t(bytes.size()));
    if (written == bytes.size()) {
      return;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      reportFailure(QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
    bytes = bytes.sliced(std::max<ssize_t>(written, 0));
  }
#endif
  // A full line: the rest waits in the port's queue, in order.
  port_.write(bytes.data(), bytes.size());
}

qint64 DeviceSerialPort::pendingBytes() const {
  qint64 queued = port_.bytesToWrite();
#ifdef TIOCOUTQ
  // What the system's own output queue still holds: a frame still there a
  // tick later means the line is held up. Real UARTs and USB adapters report
  // it; a pseudo-terminal always reads 0.
  int system = 0;
  if (port_.isOpen() && ::ioctl(int(port_.handle()), TIOCOUTQ, &system) == 0) {
    queued += system;
  }
#endif
  return queued;
}

void DeviceSerialPort::discardPending() {
  if (port_.isOpen()) {
    port_.clear(QSerialPort::Output);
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
    emit lineFailed(QStringLiteral("%1: %2.").arg(openedPath_, reason));
  }
}

}  // namespace quintrel
