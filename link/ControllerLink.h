#pragma once

#include "core/ControllerFrame.h"
#include "core/PanelState.h"
#include "link/LinkView.h"
#include "link/PortTable.h"
#include "link/SerialPort.h"

#include "link/TransmitTimer.h"

#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>

namespace quintrel {

inline constexpr std::chrono::milliseconds TRANSMIT_INTERVAL{20};

// A board finds frames by the idle gap between them. At 38400 baud a byte
// takes ten bit times, so a frame is 2.34 ms on the line, and a board such
// as the virtual one wants 5 ms of quiet before the next frame starts: two
// frames must start at least 7.34 ms apart. On the 20 ms grid a tick may
// then come up to 12.6 ms late and still send, and so may the next one on
// time; only a tick later than that costs the frame after it.
inline constexpr int LINE_BAUD = 38400;
inline constexpr int LINE_BITS_PER_BYTE = 10;  // start, eight data, stop
inline constexpr std::chrono::nanoseconds FRAME_LINE_TIME{std::chrono::nanoseconds(std::chrono::seconds(1)).count() *
                                                          std::int64_t(FRAME_SIZE) * LINE_BITS_PER_BYTE / LINE_BAUD};
inline constexpr std::chrono::milliseconds MIN_IDLE_GAP{5};
inline constexpr std::chrono::nanoseconds MIN_FRAME_SPACING = FRAME_LINE_TIME + MIN_IDLE_GAP;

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
