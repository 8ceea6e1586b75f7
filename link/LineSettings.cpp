/*
 * Turns a settings text of four comma-separated fields into typed serial port settings, and checks
 * at compile time that the built-in text agrees with the line's timing constants. The parser takes
 * the fields in order and stops at the first bad one, throwing with the whole text and the kind of
 * fault, so a caller gets complete settings or none. The compile-time helpers serve only the
 * built-in text.
 */
#include "link/LineSettings.h"

#include "core/LineTiming.h"
#include "link/SerialPortError.h"

#include <QStringList>

#include <string_view>

namespace quintrel {

namespace {

// Field n of a comma-separated text. Plain index arithmetic: the
// sanitizers' checks make the library's searches unusable in a constant.
constexpr std::string_view Field(std::string_view text, int n) {
  std::size_t begin = 0;
  for (; n > 0; --n) {
    while (begin < text.size() && text[begin] != ',') ++begin;
    // Steps past the comma. With too few fields begin ends up beyond the text, substr throws, and
    // the constant expression fails to compile.
    ++begin;
  }
  std::size_t end = begin;
  while (end < text.size() && text[end] != ',') ++end;
  return text.substr(begin, end - begin);
}

constexpr int Number(std::string_view digits) {
  int number = 0;
  for (const char digit : digits) number = number * 10 + (digit - '0');
  return number;
}

// The settings text and the line's timing describe the same line.
static_assert(Number(Field(LINE_SETTINGS, 0)) == LINE_BAUD);
// One start bit, the data bits, a parity bit unless N, and the stop bits: N,8,1 gives 1 + 8 + 0 +
// 1 = 10.
static_assert(1 + Number(Field(LINE_SETTINGS, 2)) + (Field(LINE_SETTINGS, 1) == "N" ? 0 : 1) +
                  Number(Field(LINE_SETTINGS, 3)) ==
              LINE_BITS_PER_BYTE);

[[noreturn]] void Malformed(const QString& text, PortFailure::SettingsFault fault) {
  throw SerialPortError({.reason = PortFailure::Reason::BadSettings, .settings = text, .settingsFault = fault});
}

}  // namespace

LineSettings ParseLineSettings(const QString& text) {
  // Empty parts are kept, so "38400,,8,1" still has four fields and fails on parity instead.
  const QStringList fields = text.split(u',');
  if (fields.size() != 4) {
    Malformed(text, PortFailure::SettingsFault::FieldCount);
  }

  LineSettings settings;
  bool ok = false;
  const QString baud = fields[0].trimmed();
  settings.baudRate = baud.toInt(&ok);
  // toInt accepts a leading plus sign, so that is refused separately; a number too large for an
  // int clears ok.
  if (!ok || settings.baudRate <= 0 || baud.startsWith(u'+')) {
    Malformed(text, PortFailure::SettingsFault::Baud);
  }

  const QString parity = fields[1].trimmed().toUpper();
  if (parity == u"N") {
    settings.parity = QSerialPort::NoParity;
  } else if (parity == u"E") {
    settings.parity = QSerialPort::EvenParity;
  } else if (parity == u"O") {
    settings.parity = QSerialPort::OddParity;
  } else if (parity == u"M") {
    settings.parity = QSerialPort::MarkParity;
  } else if (parity == u"S") {
    settings.parity = QSerialPort::SpaceParity;
  } else {
    Malformed(text, PortFailure::SettingsFault::Parity);
  }

  const QString data = fields[2].trimmed();
  if (data == u"5") {
    settings.dataBits = QSerialPort::Data5;
  } else if (data == u"6") {
    settings.dataBits = QSerialPort::Data6;
  } else if (data == u"7") {
    settings.dataBits = QSerialPort::Data7;
  } else if (data == u"8") {
    settings.dataBits = QSerialPort::Data8;
  } else {
    Malformed(text, PortFailure::SettingsFault::DataBits);
  }

  const QString stop = fields[3].trimmed();
  if (stop == u"1") {
    settings.stopBits = QSerialPort::OneStop;
  } else if (stop == u"1.5") {
    settings.stopBits = QSerialPort::OneAndHalfStop;
  } else if (stop == u"2") {
    settings.stopBits = QSerialPort::TwoStop;
  } else {
    Malformed(text, PortFailure::SettingsFault::StopBits);
  }
  return settings;
}

}  // namespace quintrel
