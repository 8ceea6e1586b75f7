#pragma once

#include <QObject>

#include <memory>

namespace quintrel {

// Tells when serial devices may have arrived or left. Who hears it lists
// the ports again and sees what changed: the system's word is only a hint.
class DeviceWatch : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

signals:
  void devicesChanged();
};

// The system's own watch, in the one thread: one file per system, chosen in
// CMake. Where the system cannot be watched it never reports.
std::unique_ptr<DeviceWatch> WatchSystemDevices();

}  // namespace quintrel
