// The Windows panel under Wine when an adapter arrives: adapter_port.py
// gives the prefix COM7 on a pseudo-terminal, which the test first takes out
// of the system's list of ports (SERIALCOMM), so the panel starts with no
// adapter. Putting it back is the arrival; Wine sends no device-change
// notification for it, so the test sends the watch's window the one Windows
// would. COM1 then stands for COM7, usable and checked, and Connect sends
// frames there, which adapter_port.py reads.
#include "BoxWatcher.h"

#include "link/DeviceWatch.h"
#include "link/PortTable.h"
#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

#include <windows.h>

#include <dbt.h>

#include <memory>
#include <string>

using namespace quintrel;

namespace {

// Where Windows lists its serial ports, as name = COMn.
const wchar_t SERIALCOMM[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The value that lists the port, or empty where none does.
std::wstring ListingOf(HKEY key, const std::wstring& port) {
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameSize = 256;
    wchar_t data[64] = {};
    DWORD dataSize = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (::RegEnumValueW(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) !=
        ERROR_SUCCESS) {
      return {};
    }
    if (type == REG_SZ && port == data) {
      return name;
    }
  }
}

// What Windows sends a window registered for the serial-port interface class
// when an adapter arrives.
void SendArrival(HWND window) {
  struct {
    DEV_BROADCAST_DEVICEINTERFACE_W header;
    wchar_t rest[128];
  } arrival{};
  const wchar_t name[] = L"\\\\?\\USB#VID_0403&PID_6001#FT4XK2#{86e0d1e0-8089-11d0-9ce4-08003e301f73}";
  arrival.header.dbcc_size = sizeof arrival.header + sizeof name;
  arrival.header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  arrival.header.dbcc_classguid = {0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};
  std::copy(std::begin(name), std::end(name), arrival.header.dbcc_name);
  ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&arrival));
}

}  // namespace

class TestDeviceArrival : public QObject {
  Q_OBJECT

private slots:
  void arrivedAdapterBecomesComOne() {
    HKEY key = nullptr;
    QCOMPARE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, SERIALCOMM, 0, KEY_READ | KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const std::wstring listing = ListingOf(key, L"COM7");
    QVERIFY(!listing.empty());
    QCOMPARE(::RegDeleteValueW(key, listing.c_str()), ERROR_SUCCESS);

    const std::unique_ptr<DeviceWatch> watch = WatchSystemDevices();
    frmMain form(&SystemPortTable);
    connect(watch.get(), &DeviceWatch::devicesChanged, &form, &frmMain::devicesChanged);
    BoxWatcher boxes;
    form.show();
    QAction* com1 = form.findChild<QAction*>(QStringLiteral("mnuPortCom1"));
    QVERIFY(!com1->isEnabled());
    QCOMPARE(com1->toolTip(), QStringLiteral("No serial device stands behind COM1."));
    QCOMPARE(form.serialPort().ports()[0].devicePath, QStringLiteral("COM1"));

    const wchar_t com7[] = L"COM7";
    QCOMPARE(::RegSetValueExW(key, listing.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(com7), sizeof com7),
             ERROR_SUCCESS);
    ::RegCloseKey(key);
    const HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, L"QuintrelDeviceWatch", nullptr);
    QVERIFY(window != nullptr);
    SendArrival(window);
    QTRY_VERIFY(com1->isEnabled());
    QVERIFY(com1->isChecked());
    QCOMPARE(com1->toolTip(), QStringLiteral("COM7"));
    QCOMPARE(form.serialPort().ports()[0].devicePath, QStringLiteral("COM7"));

    QAction* connectItem = form.findChild<QAction*>(QStringLiteral("mnuPortConnect"));
    QSignalSpy ticks(form.link().transmitTimer(), &TransmitTimer::timeout);
    connectItem->trigger();
    QCOMPARE(form.windowTitle(), QStringLiteral("Quintrel [Connected]"));
    QTRY_VERIFY(!ticks.isEmpty());
    QTRY_COMPARE(form.serialPort().pendingBytes(), 0);
    connectItem->trigger();
    QCOMPARE(form.windowTitle(), QStringLiteral("Quintrel "));
    QVERIFY(boxes.seen.isEmpty());
  }
};

QTEST_MAIN(TestDeviceArrival)
#include "tst_devicearrival.moc"
