// The link as the window drives it, COM1 on the device given: start-up,
// then, once a line comes on standard input, a connect and what the
// scenario asks, then a disconnect. Whatever the link logs goes to standard
// error, as in the program.
//   link_log connect DEVICE  a few ticks on the line
//   link_log stall DEVICE    ticks by hand until nobody reads, then two more
#include "FakeLinkView.h"

#include "core/PanelState.h"
#include "link/ControllerLink.h"
#include "link/DeviceSerialPort.h"
#include "link/LineSettings.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <iostream>
#include <string>

using namespace quintrel;

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::cerr << "usage: link_log connect|stall DEVICE\n";
    return 2;
  }
  const std::string scenario = argv[1];
  DeviceSerialPort port(PortTable{PortEntry{QString::fromLocal8Bit(argv[2]), {}}, {}, {}, {}});
  PanelState state;
  FakeLinkView view;
  ControllerLink link(port, state, view);
  link.ScanPorts();
  port.setSettings(QLatin1String(LINE_SETTINGS));
  link.SelectFirstAvailablePort();
  std::cout << "ready" << std::endl;
  std::string go;
  std::getline(std::cin, go);

  link.ToggleConnection();
  if (view.connected && scenario == "connect") {
    int ticks = 0;
    QEventLoop loop;
    QObject::connect(link.transmitTimer(), &TransmitTimer::timeout, &loop, [&] {
      if (++ticks == 5) loop.quit();
    });
    loop.exec();
  } else if (view.connected && scenario == "stall") {
    // No event is taken meanwhile, so no tick of the timer comes between.
    while (port.pendingBytes() == 0) {
      link.Tick();
    }
    link.Tick();
    link.Tick();
  }
  if (view.connected) {
    link.ToggleConnection();
  }
  std::cout << (view.warnings.isEmpty() ? "done" : "warned") << std::endl;
  return 0;
}
