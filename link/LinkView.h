#pragma once

#include "link/PortFailure.h"
#include "link/PortTable.h"

#include <array>
#include <optional>

namespace quintrel {

// Why the probe could not open each port, where it could not.
using ProbeFailures = std::array<std::optional<PortFailure>, PORT_COUNT>;

// The parts of the window the controller link reads and writes. Ports are
// numbered 1..4. The window forms the texts; the link gives the facts they tell.
class LinkView {
public:
  virtual ~LinkView() = default;

  virtual bool portItemEnabled(int port) const = 0;
  virtual void setPortItemEnabled(int port, bool enabled) = 0;
  virtual void setPortItemChecked(int port, bool checked) = 0;
  // Why a port item is disabled, for its tooltip and accessible description;
  // nothing once it is usable.
  virtual void setPortItemProblem(int port, const std::optional<PortFailure>& problem) = 0;
  // The device an item stands for now that devices came or went; its
  // problem, or none, follows.
  virtual void setPortItemDevice(int port, const PortEntry& entry) = 0;
  // A device that arrived made the item usable.
  virtual void showPortArrived(int port) = 0;

  // The connect item names the action it offers, and that is the connection
  // state: there is no other.
  virtual bool isShownConnected() const = 0;
  virtual void showConnected(bool connected) = 0;
  // The window title follows the state.
  virtual void showConnectedInTitle(bool connected) = 0;

  // Modal warnings with one OK button; each returns once the user closed it.
  // Why the selected port could not be opened; the window names the port.
  // Where no port could be opened at start-up, so that nobody chose it: why
  // the probe could open none.
  virtual void showConnectFailed(const PortFailure& failure, const std::optional<ProbeFailures>& noneOpened) = 0;
  // Connect found no serial device behind any item.
  virtual void showNoPortFound() = 0;
  virtual void showConnectionLost(const LineFailure& failure) = 0;
  // The lost connection was made again: its warning, if still shown, closes.
  virtual void closeConnectionLost() = 0;
};

}  // namespace quintrel
