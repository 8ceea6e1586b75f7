#include "link/PortTable.h"

#include <QFileInfo>

#include <algorithm>

namespace quintrel {

namespace {

bool AllDigits(QStringView text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A USB port's name: bus-port, then .port for each hub on the way, as 1-1.2.
// Read by hand: a regular expression would load its library and compiler
// for this alone.
bool IsUsbPort(QStringView step) {
  const qsizetype dash = step.indexOf(u'-');
  if (dash < 0 || !AllDigits(step.first(dash))) {
    return false;
  }
  for (QStringView rest = step.sliced(dash + 1);;) {
    const qsizetype dot = rest.indexOf(u'.');
    if (!AllDigits(dot < 0 ? rest : rest.first(dot))) {
      return false;
    }
    if (dot < 0) {
      return true;
    }
    rest = rest.sliced(dot + 1);
  }
}

}  // namespace

// Device paths as Linux names them.
PortTable SystemPortTable() { return MakePortTable(PortNaming::Linux, ListSystemPorts()); }

// The tty's device in sysfs sits below its USB interface, as
// .../usb1/1-1/1-1.2/1-1.2:1.0/ttyUSB0: the last USB port on the way.
QString UsbPathOf(const QString& portName) {
  const QString device = QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(portName)).canonicalFilePath();
  QString found;
  for (const QString& step : device.split(u'/')) {
    if (IsUsbPort(step)) {
      found = step;
    }
  }
  return found;
}

}  // namespace quintrel
