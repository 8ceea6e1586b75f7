#pragma once

#include <QMetaType>
#include <QString>
#include <QTemporaryDir>

#include <vector>

// One serial device of a made-up Linux machine, as its kernel shows it.
struct TreeDevice {
  enum class Kind {
    UsbSerial,            // a USB adapter on a usb-serial driver (ftdi_sio): ttyUSB*
    UsbModem,             // a USB board on cdc_acm: ttyACM*
    Uart,                 // a UART the firmware describes (pnp driver "serial")
    UartWithoutHardware,  // a serial8250 port with no chip behind it
    Console,              // a virtual terminal: no device behind it
  };
  Kind kind;
  QString name;  // as /dev names it: ttyUSB0
  // What a USB device says of itself.
  QString product = {};
  QString manufacturer = {};
  // A device bound at /dev/<name>; an empty file stands there otherwise,
  // which fails the ioctl a UART without hardware fails too.
  QString node = {};
  QString serialNumber = {};  // a USB device's own, if it has one
  QString usbPort = {};       // behind hubs, as 1-1.3; else on root port 1-n for the n-th device
};
Q_DECLARE_METATYPE(std::vector<TreeDevice>)

// Why the fixture may not mount here, or empty: only in a world of its own
// (quintrel-private-world), whose mounts reach nothing outside.
QString MountsRefused();

// The made-up machine's /sys and /dev over this process's own (in the mount
// namespace of the test's world) for the fixture's lifetime, and a lock
// folder of its own: no device of this machine can be reached through them,
// and nothing is written outside them. Qt's udev reader takes only a real
// sysfs, so the system's listing reads this one with Qt's sysfs reader.
// /dev keeps /dev/null and the like, and has pseudo-terminals of its own:
// one made before the tree is reached as a device's node.
class DeviceTree {
public:
  explicit DeviceTree(const std::vector<TreeDevice>& devices);
  ~DeviceTree();
  DeviceTree(const DeviceTree&) = delete;
  DeviceTree& operator=(const DeviceTree&) = delete;

  // Empty when the tree stands over the machine's own, else what failed.
  const QString& problem() const { return problem_; }

private:
  bool mount(const QString& source, const QString& target, const char* type, unsigned long flags,
             const char* options = nullptr);
  bool build(const std::vector<TreeDevice>& devices);

  QTemporaryDir root_;
  std::vector<QByteArray> mounted_;
  QString problem_;
};
