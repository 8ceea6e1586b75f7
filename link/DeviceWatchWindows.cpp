#include "link/DeviceWatch.h"

#include <windows.h>

#include <dbt.h>

namespace quintrel {

namespace {

// The serial-port device interface class, GUID_DEVINTERFACE_COMPORT.
constexpr GUID COMPORT_INTERFACE{0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

// The class of the watch's message-only window, by which it can be found.
constexpr wchar_t WINDOW_CLASS[] = L"QuintrelDeviceWatch";

// WM_DEVICECHANGE for a serial port that arrived or left, on a message-only
// window of its own: Qt's loop dispatches its messages in the one thread.
class NotificationWatch final : public DeviceWatch {
public:
  NotificationWatch() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &NotificationWatch::procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = WINDOW_CLASS;
    ::RegisterClassW(&windowClass);
    window_ = ::CreateWindowExW(0, WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window_ == nullptr) {
      return;
    }
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = COMPORT_INTERFACE;
    notification_ = ::RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  }

  ~NotificationWatch() override {
    if (notification_ != nullptr) {
      ::UnregisterDeviceNotification(notification_);
    }
    if (window_ != nullptr) {
      ::DestroyWindow(window_);
    }
  }

private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM event, LPARAM data) {
    if (message == WM_DEVICECHANGE && (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) && data != 0) {
      const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
      auto* watch = reinterpret_cast<NotificationWatch*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
      // Ports come as an interface of their class, or, from older drivers, as a port.
      if (watch != nullptr &&
          (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE || header->dbch_devicetype == DBT_DEVTYP_PORT)) {
        emit watch->devicesChanged();
      }
      return TRUE;
    }
    return ::DefWindowProcW(window, message, event, data);
  }

  HWND window_ = nullptr;
  HDEVNOTIFY notification_ = nullptr;
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchSystemDevices() { return std::make_unique<NotificationWatch>(); }

}  // namespace quintrel
