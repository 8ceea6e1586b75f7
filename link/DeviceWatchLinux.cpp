#include "link/DeviceWatch.h"

#include <QSocketNotifier>

#include <libudev.h>

namespace quintrel {

namespace {

// udev's monitor, which speaks once udev has given a new device its group,
// mode and properties: the listing then reads them as a start-up would.
class UdevWatch final : public DeviceWatch {
public:
  UdevWatch() {
    udev_ = udev_new();
    if (udev_ == nullptr) {
      return;
    }
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
      return;
    }
    notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UdevWatch::receive);
  }

  ~UdevWatch() override {
    delete notifier_;
    if (monitor_ != nullptr) {
      udev_monitor_unref(monitor_);
    }
    if (udev_ != nullptr) {
      udev_unref(udev_);
    }
  }

private:
  void receive() {
    // A device comes with several events: all that wait are one change.
    bool changed = false;
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      udev_device_unref(device);
      changed = true;
    }
    if (changed) {
      emit devicesChanged();
    }
  }

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchSystemDevices() { return std::make_unique<UdevWatch>(); }

}  // namespace quintrel
