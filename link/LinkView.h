#pragma once

#include "link/PortTable.h"

#include <QString>

namespace quintrel {

// The parts of the window the controller link reads and writes. Ports are
// numbered 1..4. The window forms the texts; the link says what they show.
class LinkView {
public:
  virtual ~LinkView() = default;

  virtual bool portItemEnabled(int port) const = 0;
  virtual void setPortItemEnabled(int port, bool enabled) = 0;
  virtual void setPortItemChecked(int port, bool checked) = 0;
  // Why a port item is disabled, for its tooltip and accessible description.
  virtual void setPortItemProblem(int port, const QString& problem) = 0;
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
  virtual void showConnectFailed(const QString& details) = 0;
  // Connect found no serial device behind any item.
  virtual void showNoPortFound() = 0;
  virtual void showConnectionLost(const QString& reason) = 0;
  // The lost connection was made again: its warning, if still shown, closes.
  virtual void closeConnectionLost() = 0;
};

}  // namespace quintrel
