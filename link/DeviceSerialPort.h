#pragma once

#include "link/DevicePlatform.h"
#include "link/PortTable.h"
#include "link/SerialPort.h"

#include <QSerialPort>

#include <optional>

namespace quintrel {

// The serial port service over the system's serial devices; COMn is entry
// n of the port table.
class DeviceSerialPort final : public SerialPort {
  Q_OBJECT

public:
  explicit DeviceSerialPort(PortTable ports, QObject* parent = nullptr);
  ~DeviceSerialPort() override;

  void setCommPort(int port) override;
  int commPort() const override { return commPort_; }
  const PortTable& ports() const override { return ports_; }
  void setPorts(const PortTable& ports) override;
  void setSettings(const QString& settings) override;
  void setPortOpen(bool open) override;
  bool portOpen() const override { return port_.isOpen(); }
  void output(QByteArrayView bytes) override;
  qint64 pendingBytes() const override;
  void discardPending() override;

private:
  void open();
  void close();
  void onError(QSerialPort::SerialPortError error);
  void reportFailure(const QString& reason);

  PortTable ports_;
  QSerialPort port_;
  platform::DeviceClaim claim_;  // while open, and while opening
  platform::StraightWriter straight_;
  int commPort_ = 1;
  QString openedPath_;
  bool closing_ = false;
  bool failed_ = false;
  // Each tick writes through these alone, not asking the serial library.
  std::optional<platform::DeviceHandle> device_;  // while open
  bool queueReported_ = false;                    // the device's driver counts its output queue
  bool queued_ = false;                           // bytes wait in the port's own queue
};

}  // namespace quintrel
