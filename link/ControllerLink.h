#pragma once

#include "core/LineTiming.h"
#include "core/PanelState.h"
#include "core/ServoMotion.h"
#include "link/LinkView.h"
#include "link/PortTable.h"
#include "link/SerialPort.h"
#include "link/TransmitTimer.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace quintrel {

// Another serial program's own start-up probe holds a port for a moment
// only, though for over a second where its lock file is slow to reach the
// disk: a port the probe found held is probed again after each of these
// pauses in turn while it stays held, 3.75 s in all.
using ProbeRetryDelays = std::array<std::chrono::milliseconds, 4>;
inline constexpr ProbeRetryDelays PROBE_RETRY_DELAYS{std::chrono::milliseconds{250}, std::chrono::milliseconds{500},
                                                     std::chrono::milliseconds{1000}, std::chrono::milliseconds{2000}};

// Port discovery and selection, connecting and disconnecting, and the
// transmit cycle that sends the panel's frame on every tick while connected.
class ControllerLink : public QObject {
  Q_OBJECT

public:
  // A test may wait out a shorter schedule of further probes.
  ControllerLink(SerialPort& port, const PanelState& state, LinkView& view, QObject* parent = nullptr,
                 const ProbeRetryDelays& probeRetryDelays = PROBE_RETRY_DELAYS);

  // The start-up probe; ports found held are probed again after the
  // probeRetryDelays, unless connected by then.
  void ScanPorts();
  // The user's choice of port, which a later probe of held ports leaves alone.
  void SelectPort(int port);
  void SelectFirstAvailablePort();
  void ToggleConnection();
  void Tick();
  void ClosePortIfOpen();

  // Where the ports come from once devices come and go: the table the
  // system gives at the time of call.
  void ListPortsWith(std::function<PortTable()> listPorts);
  // Devices may have come or gone. Taken at once while disconnected; while
  // connected nothing is probed, as other ports would be opened while frames
  // go out, and the change waits for Disconnect.
  void DevicesChanged();
  // Whether a connection lost as its adapter left is made again when the
  // same adapter comes back; off unless the user turns it on.
  void SetAutoReconnect(bool on);

  // How fast the sent positions follow the panel's, in us of pulse width
  // per second; 0, as at every start, sends the panel's own.
  void SetSpeedLimit(int usPerSecond) { motion_.SetLimit(usPerSecond); }
  // Runs on every tick before its frame is built, whether it goes out or not.
  void SetBeforeTick(std::function<void()> beforeTick) { beforeTick_ = std::move(beforeTick); }

  // While connected: a frame with the outputs off, then every servo to the
  // centre at the speed limit (PARK_SPEED where there is none); once a frame
  // with all centred has gone out, disconnects and tells parked.
  void Park(std::function<void()> parked);
  // The servos follow the panel again, from where they are.
  void CancelPark() { park_.reset(); }
  bool parking() const { return park_.has_value(); }

  bool portAvailable(int port) const { return portAvailable_[port - 1]; }
  // The cycle's timer, to watch.
  const TransmitTimer* transmitTimer() const { return Timer1; }
  // The cycle stops, or goes on, with the port as it is: the window stops
  // it as it goes, and a test ticks by hand in between.
  void StopTicking() { Timer1->stop(); }
  void StartTicking() { Timer1->start(); }
  // Held ports wait to be probed once more.
  bool probeRetryPending() const { return probeRetry_->isActive(); }

private:
  void ProbePort(int port);
  void ShowProbed(int port);
  void RetryHeldPorts();
  void RetryHeldPortsLater();
  void Select(int port);
  void Connect();
  void ShowConnectedAndSend();
  void ReconnectIfBack();
  void Disconnect();
  void EndStall();
  void OnLineFailed(const QString& devicePath, const QString& systemMessage);
  void TakePorts(PortTable fresh);
  ControllerFrame NextFrame();
  void FinishPark();

  SerialPort& port_;
  const PanelState& state_;
  LinkView& view_;
  const ProbeRetryDelays probeRetryDelays_;
  std::array<bool, PORT_COUNT> portAvailable_{};
  ProbeFailures probeFailure_{};                // why the probe could not open each port
  std::array<bool, PORT_COUNT> heldAtProbe_{};  // another program held it, or may have, when probed
  std::size_t probeRetries_ = 0;
  bool userChosePort_ = false;
  int checked_ = 0;                          // the item with the check mark, or none
  std::array<bool, PORT_COUNT> noDevice_{};  // nothing stood behind it when probed
  std::function<PortTable()> listPorts_;
  bool devicesChangedWhileConnected_ = false;
  bool autoReconnect_ = false;
  std::optional<DeviceIdentity> awaited_;  // the adapter whose line was lost, while it may come back
  bool awaitedWasChosen_ = false;          // and whether the user had chosen its item
  QTimer* probeRetry_ = new QTimer(this);
  bool waitedLastTick_ = false;   // the last tick found bytes still waiting
  std::uint64_t stallDrops_ = 0;  // ticks that dropped what waited, in this stall
  ServoMotion motion_;
  std::function<void()> beforeTick_;
  struct ParkRun {
    std::function<void()> parked;
    bool outputsOffSent = false;
    bool centredSent = false;
  };
  std::optional<ParkRun> park_;
  TransmitTimer* Timer1 = new TransmitTimer(TRANSMIT_INTERVAL, MIN_FRAME_SPACING, this);
};

}  // namespace quintrel
