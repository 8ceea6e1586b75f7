#pragma once

#include "link/LinkView.h"
#include "link/PortTable.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The port items, connect item, title and message box as the window lays
// them out before start-up, kept as what the link asked them to show;
// warnings are recorded instead of shown. A test may act the moment the
// link shows what a probe of a port found.
class FakeLinkView : public quintrel::LinkView {
public:
  enum class Title { AsLaidOut, Disconnected, Connected };
  enum class Warning { ConnectFailed, NoPortFound, ConnectionLost };
  struct Shown {
    Warning warning;
    quintrel::PortFailure failure{};                      // ConnectFailed
    std::optional<quintrel::ProbeFailures> noneOpened{};  // ConnectFailed
    quintrel::LineFailure lost{};                         // ConnectionLost
  };

  bool portItemEnabled(int port) const override { return enabled[port - 1]; }
  void setPortItemEnabled(int port, bool on) override { enabled[port - 1] = on; }
  void setPortItemChecked(int port, bool on) override { checked[port - 1] = on; }
  void setPortItemProblem(int port, const std::optional<quintrel::PortFailure>& problem) override {
    problems[port - 1] = problem;
    if (probeShown) probeShown(port);
  }
  void setPortItemDevice(int port, const quintrel::PortEntry& entry) override { devices[port - 1] = entry; }
  void showPortArrived(int port) override { arrived.push_back(port); }
  bool isShownConnected() const override { return connected; }
  void showConnected(bool on) override { connected = on; }
  void showConnectedInTitle(bool on) override { title = on ? Title::Connected : Title::Disconnected; }
  void showConnectFailed(const quintrel::PortFailure& failure,
                         const std::optional<quintrel::ProbeFailures>& noneOpened) override {
    warnings.push_back({Warning::ConnectFailed, failure, noneOpened});
  }
  void showNoPortFound() override { warnings.push_back({Warning::NoPortFound}); }
  void showConnectionLost(const quintrel::LineFailure& failure) override {
    warnings.push_back({Warning::ConnectionLost, {}, {}, failure});
  }
  void closeConnectionLost() override { ++connectionLostClosed; }

  std::array<bool, quintrel::PORT_COUNT> enabled{true, true, true, true};
  std::array<bool, quintrel::PORT_COUNT> checked{true, false, false, false};
  quintrel::ProbeFailures problems{};  // why each item is disabled
  quintrel::PortTable devices{};       // as told once devices came or went
  QList<int> arrived;                  // items a device that arrived made usable
  bool connected = false;              // the connect item offers to connect
  Title title = Title::AsLaidOut;
  QList<Shown> warnings;
  int connectionLostClosed = 0;  // times the link closed the lost-connection warning
  std::function<void(int port)> probeShown;
};
