#pragma once

#include "link/PortTable.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

namespace quintrel {

// The serial port service: CommPort chooses the port the next open uses,
// Settings the line settings of every later open, PortOpen opens and closes,
// Output queues bytes for the line. Failures are thrown as SerialPortError.
class SerialPort : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  virtual void setCommPort(int port) = 0;
  virtual int commPort() const = 0;

  // What stands behind each COMn; changed only while the port is closed,
  // as devices come and go.
  virtual const PortTable& ports() const = 0;
  virtual void setPorts(const PortTable& ports) = 0;

  virtual void setSettings(const QString& settings) = 0;

  // Opening throws when the port cannot be opened, and it stays closed then.
  // Closing never throws: a port that fails to close counts as closed.
  virtual void setPortOpen(bool open) = 0;
  virtual bool portOpen() const = 0;

  // Queues bytes to go out back to back, in one write to the system.
  virtual void output(QByteArrayView bytes) = 0;
  // Bytes queued and not yet on the line, the system's own queue included
  // where the device reports it.
  virtual qint64 pendingBytes() const = 0;
  // Drops what is queued and not yet on the line, in the system's queue too.
  virtual void discardPending() = 0;

signals:
  // The line failed while open (device gone, line hung up): the device and
  // the system's words. Emitted from inside the system's notification;
  // handle it once back in the event loop.
  void lineFailed(const QString& devicePath, const QString& systemMessage);
};

}  // namespace quintrel
