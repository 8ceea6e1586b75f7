#pragma once

#include "core/LineTiming.h"
#include "core/PanelState.h"
#include "link/LinkView.h"
#include "link/PortTable.h"
#include "link/SerialPort.h"
#include "link/TransmitTimer.h"

#include <QObject>

#include <array>

namespace quintrel {

// Port discovery and selection, connecting and disconnecting, and the
// transmit cycle that sends the panel's frame on every tick while connected.
class ControllerLink : public QObject {
  Q_OBJECT

public:
  ControllerLink(SerialPort& port, const PanelState& state, LinkView& view, QObject* parent = nullptr);

  void ScanPorts();
  void SelectPort(int port);
  void SelectFirstAvailablePort();
  void ToggleConnection();
  void Tick();
  void ClosePortIfOpen();

  bool portAvailable(int port) const { return portAvailable_[port - 1]; }
  TransmitTimer* transmitTimer() const { return Timer1; }

private:
  void Connect();
  void Disconnect();
  void OnLineFailed(const QString& reason);

  SerialPort& port_;
  const PanelState& state_;
  LinkView& view_;
  std::array<bool, PORT_COUNT> portAvailable_{};
  std::array<QString, PORT_COUNT> probeProblem_{};  // why the probe could not open each port
  TransmitTimer* Timer1 = new TransmitTimer(TRANSMIT_INTERVAL, MIN_FRAME_SPACING, this);
};

}  // namespace quintrel
