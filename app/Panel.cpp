#include "app/Panel.h"

#include "app/DescriptorLimit.h"
#include "app/DisplayCheck.h"
#include "app/EventDispatcher.h"
#include "app/HeapArenas.h"
#include "app/LostDisplay.h"
#include "app/TerminationSignals.h"
#include "link/DeviceWatch.h"
#include "ui/frmMain.h"

#include <QApplication>

namespace quintrel {

int RunPanel(int& argc, char* argv[], const std::function<PortTable()>& listPorts) {
  IgnoreBrokenPipe();
  ExitPlainlyWithoutDisplay();
  UseOwnEventDispatcher();
  KeepRunningOutOfDescriptors();
  KeepOneHeap();
  QApplication app(argc, argv);
  DisplayOpened();
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quintrel.Quintrel"));
  // Watched before the ports are first listed: a device that comes
  // meanwhile is not missed.
  const std::unique_ptr<DeviceWatch> watch = WatchSystemDevices();
  frmMain window(listPorts);
  QObject::connect(watch.get(), &DeviceWatch::devicesChanged, &window, &frmMain::devicesChanged);
  TerminationSignals terminationSignals(window);
  LostDisplay lostDisplay(window);
  window.show();
  return app.exec();
}

}  // namespace quintrel
