#pragma once

#include <QSerialPort>
#include <QString>

namespace quintrel {

// What start-up applies after the probe: the line of core/LineTiming.h as the
// serial port service takes it.
inline constexpr char LINE_SETTINGS[] = "38400,N,8,1";

struct LineSettings {
  qint32 baudRate = 9600;
  QSerialPort::Parity parity = QSerialPort::NoParity;
  QSerialPort::DataBits dataBits = QSerialPort::Data8;
  QSerialPort::StopBits stopBits = QSerialPort::OneStop;

  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Parses "baud,parity,data,stop", e.g. "38400,N,8,1": parity N, E, O, M or S,
// data bits 5 to 8, stop bits 1, 1.5 or 2. Throws SerialPortError when malformed.
LineSettings ParseLineSettings(const QString& text);

}  // namespace quintrel
