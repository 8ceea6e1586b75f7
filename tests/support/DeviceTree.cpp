/*
 * Builds a small /sys and /dev with made-up serial devices in a temporary folder, then binds them
 * over the machine's own for as long as the object lives. The constructor mounts a tmpfs, fills it
 * through build(), covers the lock folder and last binds the two trees into place. Each successful
 * mount is noted in mounted_, which the destructor undoes. The first failure ends the work and
 * leaves its reason in problem_, so a caller checks problem() before relying on the tree.
 */
#include "DeviceTree.h"

#include "PrivateWorld.h"

#include "SerialLockFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to be called before anything else can change it.
QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The target need not exist yet: links to /sys/... made while building lead into the tree only
// once it is bound over /sys.
bool Link(const QString& target, const QString& link) {
  return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Nodes every program may want, kept from the machine's /dev; none of them
// reaches a serial device.
const QStringList KEPT_NODES{"null", "zero", "full", "random", "urandom"};

}  // namespace

// Empty when mounting is allowed, otherwise the reason, ready to be shown for a skipped test.
QString MountsRefused() {
  return InPrivateWorld()
             ? QString()
             : QStringLiteral("it mounts over /sys and /dev: only in a world of its own (quintrel-private-world)");
}

DeviceTree::DeviceTree(const std::vector<TreeDevice>& devices) {
  if (!root_.isValid()) {
    problem_ = QStringLiteral("no folder for the tree: %1").arg(root_.errorString());
    return;
  }
  // The tree lives in memory only, and goes with its mount.
  if (!mount(QStringLiteral("quintrel-devices"), root_.path(), "tmpfs", 0, "mode=755") || !build(devices)) {
    return;
  }
  // Lock files for the made-up devices go here, not among the machine's.
  const QString lockFolder = QFileInfo(SERIAL_LOCK_FOLDERS.first()).canonicalFilePath();
  // The canonical path is empty where the folder does not exist, and then there is nothing to
  // cover. Mode 1777 lets every user create lock files there.
  if (!lockFolder.isEmpty() && !mount(QStringLiteral("quintrel-locks"), lockFolder, "tmpfs", 0, "mode=1777")) {
    return;
  }
  // /dev first: should /sys fail, the machine's own listing finds none of
  // the machine's nodes behind its names.
  (void)(mount(root_.filePath("dev"), QStringLiteral("/dev"), nullptr, MS_BIND | MS_REC) &&
         mount(root_.filePath("sys"), QStringLiteral("/sys"), nullptr, MS_BIND | MS_REC));
}

// Undoes the mounts newest first, so the tmpfs that holds the tree goes last. MNT_DETACH takes a
// mount away even while something still has a file open in it. After a failed constructor this
// removes just what had been mounted.
DeviceTree::~DeviceTree() {
  for (auto target = mounted_.rbegin(); target != mounted_.rend(); ++target) {
    ::umount2(target->constData(), MNT_DETACH);
  }
}

// Notes the target only after success. For tmpfs and devpts the source is a mere label; for a bind
// it is the path to show, and type is null.
bool DeviceTree::mount(const QString& source, const QString& target, const char* type, unsigned long flags,
                       const char* options) {
  const QByteArray where = QFile::encodeName(target);
  if (::mount(QFile::encodeName(source).constData(), where.constData(), type, flags, options) != 0) {
    problem_ = QStringLiteral("cannot mount %1 on %2: %3").arg(source, target, SystemReason());
    return false;
  }
  mounted_.push_back(where);
  return true;
}

// Has to run before the tree covers /dev, because the kept nodes and any device.node are taken
// from the machine's /dev by path.
bool DeviceTree::build(const std::vector<TreeDevice>& devices) {
  const QString sys = root_.filePath("sys");
  const QString dev = root_.filePath("dev");
  if (!QDir().mkpath(sys + "/class/tty") || !QDir().mkpath(dev + "/pts")) {
    problem_ = QStringLiteral("cannot make the tree's folders");
    return false;
  }
  for (const QString& node : KEPT_NODES) {
    if (!QFileInfo::exists("/dev/" + node)) {
      continue;
    }
    // A bind mount needs an existing target, and for a node that is a plain file.
    if (!WriteFile(dev + '/' + node, {})) {
      problem_ = QStringLiteral("cannot make /dev/%1 in the tree").arg(node);
      return false;
    }
    // These mounts sit inside the tree's dev folder, so binding that folder over /dev needs MS_REC
    // to bring them along.
    if (!mount("/dev/" + node, dev + '/' + node, nullptr, MS_BIND)) {
      return false;
    }
  }
  // Pseudo-terminals of its own: the machine's /dev/ptmx finds its
  // terminals through the machine's /dev alone.
  if (!mount(QStringLiteral("quintrel-pts"), dev + "/pts", "devpts", 0, "newinstance,ptmxmode=0666,mode=0600")) {
    return false;
  }
  // A relative link, so it finds the pts folder beside it both in the temporary folder and under
  // /dev.
  if (!Link(QStringLiteral("pts/ptmx"), dev + "/ptmx")) {
    problem_ = QStringLiteral("cannot link /dev/ptmx: %1").arg(SystemReason());
    return false;
  }

  // Counts every device, consoles too, so a default USB port follows from the place in the list:
  // the fourth device gets 1-4 even if it is the first on USB.
  int number = 0;
  for (const TreeDevice& device : devices) {
    ++number;
    // Where the kernel puts such a device, and the driver bound to the
    // device the terminal hangs on (none for a console).
    // Each hub on the way is a folder of its own: usb1/1-1/1-1.3.
    const QString usbPort = device.usbPort.isEmpty() ? QStringLiteral("1-%1").arg(number) : device.usbPort;
    QString usbDevice = QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1");
    const QStringList hops = usbPort.split(u'.');
    for (qsizetype hop = 1; hop <= hops.size(); ++hop) {
      usbDevice += u'/' + hops.mid(0, hop).join(u'.');
    }
    // For port 1-1.3 the interface folder is usb1/1-1/1-1.3/1-1.3:1.0.
    const QString usbInterface = usbDevice + u'/' + usbPort + QStringLiteral(":1.0");
    QString parent;
    QByteArray driver;
    switch (device.kind) {
      case TreeDevice::Kind::UsbSerial:
        // This kind has a folder named after the port between interface and terminal; a UsbModem
        // terminal hangs on the interface directly.
        parent = usbInterface + '/' + device.name;
        driver = "ftdi_sio";
        break;
      case TreeDevice::Kind::UsbModem:
        parent = usbInterface;
        driver = "cdc_acm";
        break;
      case TreeDevice::Kind::Uart:
        parent = QStringLiteral("/devices/pnp0/00:%1").arg(number, 2, 10, QLatin1Char('0'));
        driver = "serial";
        break;
      case TreeDevice::Kind::UartWithoutHardware:
        // All devices of this kind share one parent folder, whose uevent is simply written again
        // with the same text.
        parent = QStringLiteral("/devices/platform/serial8250");
        driver = "serial8250";
        break;
      case TreeDevice::Kind::Console: parent = QStringLiteral("/devices/virtual"); break;
    }
    const QString terminal = parent + "/tty/" + device.name;
    // The && chain stops at the first failure. A name used twice fails here, as its link in
    // class/tty already exists.
    bool made = QDir().mkpath(sys + terminal) &&
                WriteFile(sys + terminal + "/uevent", "DEVNAME=" + device.name.toLatin1() + '\n') &&
                Link("/sys" + terminal, sys + "/class/tty/" + device.name);
    if (!driver.isEmpty()) {
      made = made && WriteFile(sys + parent + "/uevent", "DRIVER=" + driver + '\n') &&
             Link("/sys" + parent, sys + terminal + "/device");
    }
    // True for the two USB kinds. For a UsbModem the parent is the interface itself, so this
    // uevent replaces the one just written and adds DEVTYPE; the order matters. Empty texts get no
    // file at all.
    if (parent.startsWith(usbInterface)) {
      made = made && WriteFile(sys + usbInterface + "/uevent", "DEVTYPE=usb_interface\nDRIVER=" + driver + '\n') &&
             WriteFile(sys + usbDevice + "/uevent", "DEVTYPE=usb_device\nDRIVER=usb\n") &&
             WriteFile(sys + usbDevice + "/idVendor", "0403\n") &&
             WriteFile(sys + usbDevice + "/idProduct", "6001\n") &&
             (device.product.isEmpty() || WriteFile(sys + usbDevice + "/product", device.product.toUtf8() + '\n')) &&
             (device.manufacturer.isEmpty() ||
              WriteFile(sys + usbDevice + "/manufacturer", device.manufacturer.toUtf8() + '\n')) &&
             (device.serialNumber.isEmpty() ||
              WriteFile(sys + usbDevice + "/serial", device.serialNumber.toUtf8() + '\n'));
    }
    const QString node = dev + '/' + device.name;
    made = made && WriteFile(node, {});
    if (!made) {
      problem_ = QStringLiteral("cannot make %1 in the tree").arg(device.name);
      return false;
    }
    // Without a device.node the entry stays an empty file; with one, that node is bound over it.
    if (!device.node.isEmpty() && !mount(device.node, node, nullptr, MS_BIND)) {
      return false;
    }
  }
  return true;
}
