#pragma once

#include "core/PanelState.h"
#include "link/LinkView.h"
#include "link/PortTable.h"
#include "link/SerialPort.h"

#include "link/TransmitTimer.h"

#include <QObject>

#include <array>
#include <chrono>

namespace quintrel {

inline constexpr std::chrono::milliseconds TRANSMIT_INTERVAL{20};
// A board finds frames by the idle gap between them.
inline constexpr std::chrono::milliseconds MIN_FRAME_SPACING{17};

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
  TransmitTimer* Timer1 = new TransmitTimer(TRANSMIT_INTERVAL, MIN_FRAME_SPACING, this);
};

}  // namespace quintrel
