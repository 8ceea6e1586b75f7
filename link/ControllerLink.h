#pragma once

#include "core/PanelState.h"
#include "link/LinkView.h"
#include "link/PortTable.h"
#include "link/SerialPort.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>

namespace quintrel {

inline constexpr std::chrono::milliseconds TRANSMIT_INTERVAL{20};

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
  QTimer* transmitTimer() const { return Timer1; }

private:
  void Connect();
  void Disconnect();
  void OnLineFailed(const QString& reason);

  SerialPort& port_;
  const PanelState& state_;
  LinkView& view_;
  std::array<bool, PORT_COUNT> portAvailable_{};
  QTimer* Timer1 = new QTimer(this);
};

}  // namespace quintrel
