#pragma once

#include <QString>

namespace quintrel {

// The parts of the window the controller link reads and writes. Ports are
// numbered 1..4. The connect item's caption is the connection state.
class LinkView {
public:
  virtual ~LinkView() = default;

  virtual bool portItemEnabled(int port) const = 0;
  virtual void setPortItemEnabled(int port, bool enabled) = 0;
  virtual void setPortItemChecked(int port, bool checked) = 0;
  // Why a port item is disabled, for its tooltip and accessible description.
  virtual void setPortItemProblem(int port, const QString& problem) = 0;

  virtual QString connectCaption() const = 0;
  virtual void setConnectCaption(const QString& caption) = 0;

  virtual void setTitle(const QString& title) = 0;

  // A modal warning with one OK button; returns once the user closed it.
  virtual void showWarning(const QString& title, const QString& text, const QString& details) = 0;
};

}  // namespace quintrel
