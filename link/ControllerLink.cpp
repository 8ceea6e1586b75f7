#include "link/ControllerLink.h"

#include "core/ControllerFrame.h"
#include "link/Log.h"
#include "link/SerialPortError.h"

#include <algorithm>
#include <vector>

namespace quintrel {

namespace {

bool Lists(const PortTable& table, const QString& devicePath) {
  return std::any_of(table.begin(), table.end(),
                     [&](const PortEntry& entry) { return entry.devicePath == devicePath; });
}

// Item n of a new table keeps the device it stood for, or stands for
// nothing once the device has gone; the others stand, in the new table's
// order, for the rest.
void KeepDevice(PortTable& table, int n, const PortEntry& kept) {
  std::vector<PortEntry> others(table.begin(), table.end());
  const auto there = std::find_if(others.begin(), others.end(),
                                  [&](const PortEntry& entry) { return entry.devicePath == kept.devicePath; });
  PortEntry item;
  if (there != others.end()) {
    item = *there;
    others.erase(there);
  }
  others.insert(others.begin() + (n - 1), item);
  std::copy_n(others.begin(), table.size(), table.begin());
}

// An item and what stands behind it, for the log.
QString Named(int n, const PortTable& table) {
  const QString& path = table[n - 1].devicePath;
  return QStringLiteral("COM%1 (%2)").arg(n).arg(path.isEmpty() ? QStringLiteral("no device") : path);
}

// What came or went behind an item, for the log.
QString DeviceChange(const QString& was, const QString& now) {
  if (now.isEmpty()) {
    return QStringLiteral("%1 gone").arg(was);
  }
  return was.isEmpty() ? QStringLiteral("%1 arrived").arg(now) : QStringLiteral("now %1, was %2").arg(now, was);
}

}  // namespace

ControllerLink::ControllerLink(SerialPort& port, const PanelState& state, LinkView& view, QObject* parent,
                               const ProbeRetryDelays& probeRetryDelays)
    : QObject(parent), port_(port), state_(state), view_(view), probeRetryDelays_(probeRetryDelays) {
  Timer1->setTickHandler([this] { Tick(); });
  // Queued: the service reports from inside a write or its own notifier,
  // where the port must not be closed.
  connect(&port_, &SerialPort::lineFailed, this, &ControllerLink::OnLineFailed, Qt::QueuedConnection);
  probeRetry_->setSingleShot(true);
  connect(probeRetry_, &QTimer::timeout, this, &ControllerLink::RetryHeldPorts);
}

void ControllerLink::ScanPorts() {
  for (int n = 1; n <= PORT_COUNT; ++n) {
    ProbePort(n);
  }
  for (int n = 1; n <= PORT_COUNT; ++n) {
    ShowProbed(n);
  }
  probeRetries_ = 0;
  RetryHeldPortsLater();
}

void ControllerLink::RetryHeldPortsLater() {
  if (std::none_of(heldAtProbe_.begin(), heldAtProbe_.end(), [](bool held) { return held; })) {
    return;
  }
  if (probeRetries_ == probeRetryDelays_.size()) {
    qCInfo(lcProbe, "held ports still held after the last retry: in use");
    return;
  }
  qCInfo(lcProbe, "held ports probed again in %lld ms (retry %zu of %zu)",
         static_cast<long long>(probeRetryDelays_[probeRetries_].count()), probeRetries_ + 1, probeRetryDelays_.size());
  probeRetry_->start(probeRetryDelays_[probeRetries_++]);
}

void ControllerLink::ProbePort(int n) {
  // Each step on its own: a failure is swallowed and the next step runs.
  heldAtProbe_[n - 1] = false;
  noDevice_[n - 1] = false;
  probeFailure_[n - 1].reset();
  try {
    port_.setCommPort(n);
  } catch (const SerialPortError&) {
  }
  try {
    port_.setPortOpen(true);
  } catch (const SerialPortError& error) {
    probeFailure_[n - 1] = error.failure();
    noDevice_[n - 1] = error.cause() == SerialPortError::Cause::NoDevice;
    // A lock file is empty between its making and its writing, so one that
    // shows no holder may yet become another program's, or go.
    heldAtProbe_[n - 1] =
        error.cause() == SerialPortError::Cause::InUse || error.cause() == SerialPortError::Cause::StrayLockFile;
  }
  try {
    portAvailable_[n - 1] = port_.portOpen();
  } catch (const SerialPortError&) {
  }
  if (portAvailable_[n - 1]) {
    qCInfo(lcProbe, "%s: available", qUtf8Printable(Named(n, port_.ports())));
  } else {
    qCInfo(lcProbe, "%s: not available: %s", qUtf8Printable(Named(n, port_.ports())),
           probeFailure_[n - 1] ? qUtf8Printable(LogText(*probeFailure_[n - 1])) : "not open");
  }
  try {
    port_.setPortOpen(false);
  } catch (const SerialPortError&) {
  }
}

void ControllerLink::ShowProbed(int n) {
  view_.setPortItemEnabled(n, portAvailable_[n - 1]);
  view_.setPortItemProblem(n, portAvailable_[n - 1] ? std::nullopt : probeFailure_[n - 1]);
}

void ControllerLink::RetryHeldPorts() {
  // While connected the one port is in use: the probe's word stands.
  if (view_.isShownConnected()) {
    qCInfo(lcProbe, "held ports not probed again: connected");
    return;
  }
  const int selected = port_.commPort();
  bool freed = false;
  for (int n = 1; n <= PORT_COUNT; ++n) {
    if (heldAtProbe_[n - 1]) {
      ProbePort(n);
      ShowProbed(n);
      freed = freed || portAvailable_[n - 1];
    }
  }
  port_.setCommPort(selected);
  if (freed && !userChosePort_) {
    SelectFirstAvailablePort();
  }
  RetryHeldPortsLater();  // held still after the last pause: in use
}

void ControllerLink::SelectPort(int port) {
  awaited_.reset();  // the user's choice now, not the lost adapter
  userChosePort_ = true;
  Select(port);
}

void ControllerLink::Select(int port) {
  qCInfo(lcLink, "%s selected", qUtf8Printable(Named(port, port_.ports())));
  checked_ = port;
  for (int n = 1; n <= PORT_COUNT; ++n) {
    view_.setPortItemChecked(n, n == port);
  }
  port_.setCommPort(port);
}

void ControllerLink::SelectFirstAvailablePort() {
  for (int n = 1; n <= PORT_COUNT; ++n) {
    if (view_.portItemEnabled(n)) {
      Select(n);
      return;
    }
  }
  // Nothing could be opened: no item claims a choice nobody made.
  qCInfo(lcLink, "no port available: none selected, COM%d stays the one tried", port_.commPort());
  checked_ = 0;
  for (int n = 1; n <= PORT_COUNT; ++n) {
    view_.setPortItemChecked(n, false);
  }
}

void ControllerLink::ToggleConnection() {
  if (!view_.isShownConnected()) {
    Connect();
  } else {
    Disconnect();
  }
}

void ControllerLink::Connect() {
  const QString named = Named(port_.commPort(), port_.ports());
  qCInfo(lcLink, "connect to %s", qUtf8Printable(named));
  try {
    port_.setPortOpen(true);
  } catch (const SerialPortError& error) {
    qCInfo(lcLink, "connect to %s failed: %s", qUtf8Printable(named), qUtf8Printable(LogText(error.failure())));
    if (error.cause() == SerialPortError::Cause::NoDevice &&
        std::all_of(noDevice_.begin(), noDevice_.end(), [](bool none) { return none; })) {
      view_.showNoPortFound();
      return;
    }
    // Nobody chose that port where none could be opened: the window says why.
    const bool noneOpened =
        std::none_of(portAvailable_.begin(), portAvailable_.end(), [](bool available) { return available; });
    view_.showConnectFailed(error.failure(), noneOpened ? std::optional(probeFailure_) : std::nullopt);
    return;
  }
  ShowConnectedAndSend();
}

void ControllerLink::ShowConnectedAndSend() {
  qCInfo(lcLink, "connected to %s: a frame every %lld ms", qUtf8Printable(Named(port_.commPort(), port_.ports())),
         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Timer1->interval()).count()));
  awaited_.reset();
  view_.showConnected(true);
  for (int n = 1; n <= PORT_COUNT; ++n) {
    view_.setPortItemEnabled(n, false);
  }
  view_.showConnectedInTitle(true);
  waitedLastTick_ = false;
  Timer1->start();
}

void ControllerLink::Disconnect() {
  park_.reset();
  Timer1->stop();
  port_.setPortOpen(false);
  qCInfo(lcLink, "disconnected from %s", qUtf8Printable(Named(port_.commPort(), port_.ports())));
  EndStall();
  view_.showConnected(false);
  for (int n = 1; n <= PORT_COUNT; ++n) {
    view_.setPortItemEnabled(n, portAvailable_[n - 1]);
  }
  view_.showConnectedInTitle(false);
  if (devicesChangedWhileConnected_) {
    devicesChangedWhileConnected_ = false;
    TakePorts(listPorts_());
  }
}

void ControllerLink::ListPortsWith(std::function<PortTable()> listPorts) { listPorts_ = std::move(listPorts); }

void ControllerLink::DevicesChanged() {
  if (!listPorts_) {
    return;
  }
  if (view_.isShownConnected()) {
    qCInfo(lcLink, "devices changed while connected: taken at disconnect");
    devicesChangedWhileConnected_ = true;
    return;
  }
  TakePorts(listPorts_());
}

void ControllerLink::TakePorts(PortTable fresh) {
  const PortTable old = port_.ports();
  // The user's own choice keeps its device while it is there.
  const bool keepChoice = userChosePort_ && checked_ != 0;
  if (keepChoice) {
    KeepDevice(fresh, checked_, old[checked_ - 1]);
  }
  if (fresh == old) {
    return;
  }
  const int selected = port_.commPort();
  port_.setPorts(fresh);
  for (int n = 1; n <= PORT_COUNT; ++n) {
    const PortEntry& entry = fresh[n - 1];
    if (entry == old[n - 1]) {
      continue;
    }
    view_.setPortItemDevice(n, entry);
    if (entry.devicePath != old[n - 1].devicePath) {
      qCInfo(lcLink, "COM%d: %s", n, qUtf8Printable(DeviceChange(old[n - 1].devicePath, entry.devicePath)));
      ProbePort(n);
    }
    ShowProbed(n);
    if (portAvailable_[n - 1] && !Lists(old, entry.devicePath)) {
      view_.showPortArrived(n);
    }
  }
  port_.setCommPort(selected);
  if (!keepChoice) {
    SelectFirstAvailablePort();
  } else if (fresh[checked_ - 1].devicePath.isEmpty()) {
    // The chosen device has gone: no item claims it.
    userChosePort_ = false;
    checked_ = 0;
    for (int n = 1; n <= PORT_COUNT; ++n) {
      view_.setPortItemChecked(n, false);
    }
  }
  if (!probeRetry_->isActive()) {
    probeRetries_ = 0;
    RetryHeldPortsLater();
  }
  ReconnectIfBack();
}

void ControllerLink::SetAutoReconnect(bool on) {
  autoReconnect_ = on;
  if (!on) {
    awaited_.reset();
  }
}

void ControllerLink::ReconnectIfBack() {
  if (!awaited_) {
    return;
  }
  const PortTable& table = port_.ports();
  for (int n = 1; n <= PORT_COUNT; ++n) {
    if (!portAvailable_[n - 1] || !SameDevice(table[n - 1].identity, *awaited_)) {
      continue;
    }
    const bool chosen = awaitedWasChosen_;
    qCInfo(lcLink, "the lost adapter is back as %s: reconnecting", qUtf8Printable(Named(n, table)));
    Select(n);
    userChosePort_ = chosen;
    try {
      port_.setPortOpen(true);
    } catch (const SerialPortError& error) {
      qCInfo(lcLink, "reconnect failed: %s", qUtf8Printable(LogText(error.failure())));
      return;  // not yet: the next change of devices tries again
    }
    ShowConnectedAndSend();
    view_.closeConnectionLost();
    return;
  }
}

void ControllerLink::Tick() {
  if (beforeTick_) {
    beforeTick_();
  }
  // Bytes still waiting: a healthy driver may report the last frame for a
  // moment (the 8250 driver does on a busy machine), so this tick sends
  // nothing and leaves the board its gap. Still waiting a tick later, the
  // line is stalled: drop what waits rather than pile up frames that would
  // reach the board stale.
  if (const qint64 pending = port_.pendingBytes(); pending > 0) {
    if (waitedLastTick_) {
      // Said once a stall, however long it lasts, and once it ends.
      if (stallDrops_++ == 0) {
        qCInfo(lcTick,
               "line stalled: still queued a tick later, dropped (bytes: %lld); dropped each tick while stalled",
               static_cast<long long>(pending));
      }
      port_.discardPending();
    } else {
      qCDebug(lcTick, "last frame still queued (bytes: %lld): this tick sends nothing",
              static_cast<long long>(pending));
    }
    waitedLastTick_ = true;
    return;
  }
  waitedLastTick_ = false;
  EndStall();
  // A tick after the centred frame it is surely on the line: close now.
  if (park_ && park_->centredSent) {
    FinishPark();
    return;
  }
  const ControllerFrame frame = NextFrame();
  port_.output(QByteArrayView(frame.data(), static_cast<qsizetype>(frame.size())));
}

void ControllerLink::EndStall() {
  if (stallDrops_ > 0) {
    qCInfo(lcTick, "line stall over after %llu drops", static_cast<unsigned long long>(stallDrops_));
    stallDrops_ = 0;
  }
}

ControllerFrame ControllerLink::NextFrame() {
  PanelState sent = state_;
  if (!park_) {
    sent.servoPos = motion_.Advance(state_.servoPos);
    return EncodeFrame(sent);
  }
  // The outputs go off before any servo moves.
  sent.ctrlBits = 0;
  if (!park_->outputsOffSent) {
    park_->outputsOffSent = true;
    sent.servoPos = motion_.sent();
  } else {
    sent.servoPos = motion_.Advance(CenteredPositions(), motion_.limit() != 0 ? motion_.limit() : PARK_SPEED);
  }
  park_->centredSent = sent.servoPos == CenteredPositions();
  return EncodeFrame(sent);
}

void ControllerLink::Park(std::function<void()> parked) {
  if (!view_.isShownConnected() || park_) {
    return;
  }
  park_ = ParkRun{std::move(parked)};
}

void ControllerLink::FinishPark() {
  const std::function<void()> parked = std::move(park_->parked);
  Disconnect();
  if (parked) {
    parked();
  }
}

void ControllerLink::ClosePortIfOpen() {
  if (port_.portOpen()) {
    port_.setPortOpen(false);
  }
}

void ControllerLink::OnLineFailed(const QString& devicePath, const QString& systemMessage) {
  if (!view_.isShownConnected()) {
    return;  // already handled, or the port was closed in the meantime
  }
  qCInfo(lcLink, "line failed on %s: %s; disconnecting", qUtf8Printable(devicePath), qUtf8Printable(systemMessage));
  const DeviceIdentity lost = port_.ports()[port_.commPort() - 1].identity;
  const bool chosen = userChosePort_;
  Disconnect();
  if (autoReconnect_) {
    awaited_ = lost;
    awaitedWasChosen_ = chosen;
  }
  view_.showConnectionLost({devicePath, systemMessage});
}

}  // namespace quintrel
