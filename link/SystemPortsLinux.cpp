#include "link/PortTable.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quintrel {

// Device paths as Linux names them.
PortTable SystemPortTable() { return MakePortTable(PortNaming::Linux, ListSystemPorts()); }

// The tty's device in sysfs sits below its USB interface, as
// .../usb1/1-1/1-1.2/1-1.2:1.0/ttyUSB0: the last USB port on the way.
QString UsbPathOf(const QString& portName) {
  const QString device = QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(portName)).canonicalFilePath();
  static const QRegularExpression usbPort(QStringLiteral("^\\d+-\\d+(\\.\\d+)*$"));
  QString found;
  for (const QString& step : device.split(u'/')) {
    if (usbPort.match(step).hasMatch()) {
      found = step;
    }
  }
  return found;
}

}  // namespace quintrel
