#include "link/PortTable.h"

#include <QByteArray>

#include <optional>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quintrel {

namespace {

// The serial library reads udev where udev takes the machine's sysfs: it
// lists the ttys with a device above them, but for UARTs without a chip,
// and, of those without one, Bluetooth, null-modem and gadget ports. It
// makes a udev device of each of the machine's dozens of consoles to find
// none above them, which the ttys' links tell without opening anything.

const char* const TTY_CLASS = "/sys/class/tty";

bool ListedWithoutDevice(const QString& name) {
  if (name.startsWith(u"rfcomm")) {
    bool number = false;
    const int port = name.mid(6).toInt(&number);
    return number && port >= 0 && port <= 255;
  }
  return name.startsWith(u"tnt") || name.startsWith(u"ttyGS");
}

// A tty right under the virtual devices has no device above it.
bool WithoutDevice(std::string_view linkTarget, std::string_view name) {
  constexpr std::string_view VIRTUAL_TTYS = "/devices/virtual/tty/";
  return linkTarget.ends_with(name) && linkTarget.substr(0, linkTarget.size() - name.size()).ends_with(VIRTUAL_TTYS);
}

// The ttys' sysfs paths that can be serial ports, read from their links.
std::vector<QByteArray> SerialCandidates() {
  std::vector<QByteArray> candidates;
  DIR* ttys = ::opendir(TTY_CLASS);
  if (ttys == nullptr) {
    return candidates;
  }
  while (const dirent* entry = ::readdir(ttys)) {
    const std::string_view name(entry->d_name);
    if (name.starts_with('.')) {
      continue;
    }
    char target[4096];
    const ssize_t length = ::readlinkat(::dirfd(ttys), entry->d_name, target, sizeof target);
    if (length <= 0 || std::size_t(length) == sizeof target) {
      continue;
    }
    if (!WithoutDevice(std::string_view(target, std::size_t(length)), name) ||
        ListedWithoutDevice(QString::fromLatin1(entry->d_name))) {
      candidates.push_back(QByteArray(TTY_CLASS) + '/' + entry->d_name);
    }
  }
  ::closedir(ttys);
  return candidates;
}

// A serial8250 port the firmware reserves for a chip that is not there.
bool Serial8250Answers(const char* node) {
  const int device = ::open(node, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (device < 0) {
    return false;
  }
  serial_struct info{};
  const bool answers = ::ioctl(device, TIOCGSERIAL, &info) != -1 && info.type != PORT_UNKNOWN;
  ::close(device);
  return answers;
}

QString Text(const char* text) { return QString::fromLatin1(text); }

QString Property(udev_device* device, const char* name) { return Text(udev_device_get_property_value(device, name)); }

// udev's names use '_' for spaces.
QString SpacedProperty(udev_device* device, const char* name) { return Property(device, name).replace(u'_', u' '); }

std::optional<ListedPort> ListedByUdev(udev_device* device) {
  ListedPort port;
  port.systemLocation = Text(udev_device_get_devnode(device));
  port.portName = Text(udev_device_get_sysname(device));
  if (udev_device* parent = udev_device_get_parent(device)) {
    if (qstrcmp(udev_device_get_driver(parent), "serial8250") == 0 &&
        !Serial8250Answers(port.systemLocation.toLocal8Bit().constData())) {
      return std::nullopt;
    }
    port.description = SpacedProperty(device, "ID_MODEL");
    port.manufacturer = SpacedProperty(device, "ID_VENDOR");
    bool hasProduct = false;
    port.identity = {Property(device, "ID_SERIAL_SHORT"),
                     quint16(Property(device, "ID_VENDOR_ID").toInt(&port.hasVendorIdentifier, 16)),
                     quint16(Property(device, "ID_MODEL_ID").toInt(&hasProduct, 16)), UsbPathOf(port.portName)};
  } else if (!ListedWithoutDevice(port.portName)) {
    return std::nullopt;
  } else {
    port.identity.usbPath = UsbPathOf(port.portName);
  }
  return port;
}

// None where udev does not take this sysfs: the serial library then reads
// sysfs itself.
std::optional<std::vector<ListedPort>> ListByUdev(const std::vector<QByteArray>& candidates) {
  udev* context = udev_new();
  if (context == nullptr) {
    return std::nullopt;
  }
  std::vector<ListedPort> listed;
  bool taken = candidates.empty();
  for (const QByteArray& path : candidates) {
    udev_device* device = udev_device_new_from_syspath(context, path.constData());
    if (device == nullptr) {
      continue;
    }
    taken = true;
    if (std::optional<ListedPort> port = ListedByUdev(device)) {
      listed.push_back(std::move(*port));
    }
    udev_device_unref(device);
  }
  udev_unref(context);
  if (!taken) {
    return std::nullopt;
  }
  return listed;
}

}  // namespace

std::vector<ListedPort> ListSystemPorts() {
  if (std::optional<std::vector<ListedPort>> listed = ListByUdev(SerialCandidates())) {
    return std::move(*listed);
  }
  return ListSerialLibraryPorts();
}

}  // namespace quintrel
