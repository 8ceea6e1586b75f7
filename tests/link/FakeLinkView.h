#pragma once

#include "link/LinkView.h"
#include "link/PortTable.h"

#include <QStringList>

#include <array>

// The port items, connect item, title and message box as the window lays
// them out before start-up; warnings are recorded instead of shown.
class FakeLinkView : public quintrel::LinkView {
public:
  struct Warning {
    QString title;
    QString text;
    QString details;
  };

  bool portItemEnabled(int port) const override { return enabled[port - 1]; }
  void setPortItemEnabled(int port, bool on) override { enabled[port - 1] = on; }
  void setPortItemChecked(int port, bool on) override { checked[port - 1] = on; }
  void setPortItemProblem(int port, const QString& text) override { problems[port - 1] = text; }
  QString connectCaption() const override { return caption; }
  void setConnectCaption(const QString& text) override { caption = text; }
  void setTitle(const QString& text) override { title = text; }
  void showWarning(const QString& boxTitle, const QString& text, const QString& details) override {
    warnings.push_back({boxTitle, text, details});
  }

  std::array<bool, quintrel::PORT_COUNT> enabled{true, true, true, true};
  std::array<bool, quintrel::PORT_COUNT> checked{true, false, false, false};
  std::array<QString, quintrel::PORT_COUNT> problems{};
  QString caption = QStringLiteral("&Connect");
  QString title = QStringLiteral("Quintrel");
  QList<Warning> warnings;
};
