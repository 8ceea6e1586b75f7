#include "app/EventDispatcher.h"

#include <QCoreApplication>
#include <QtCore/private/qeventdispatcher_win_p.h>
#include <QtCore/private/qthread_p.h>
#include <QtGui/private/qwindowsguieventdispatcher_p.h>

#include <windows.h>

namespace quintrel {

namespace {

// Qt's dispatcher goes once round its whole loop, a message peek and a poll
// of the queue, after every completion routine that ends its wait. The
// transmit timer's routine ends it 50 times a second and leaves nothing for
// the loop to do, so this one waits again straight away while nothing else
// is due, and hands everything else to Qt's.
class LeanEventDispatcher final : public QWindowsGuiEventDispatcher {
public:
  LeanEventDispatcher() { setObjectName(QStringLiteral("LeanEventDispatcher")); }

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override {
    if (flags.testFlag(QEventLoop::WaitForMoreEvents) &&
        !(flags & (QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers))) {
      while (nothingDue()) {
        emit aboutToBlock();
        const DWORD woken =
            ::MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
        emit awake();
        if (woken != WAIT_IO_COMPLETION) {
          break;
        }
      }
    }
    return QWindowsGuiEventDispatcher::processEvents(flags);
  }

private:
  // What Qt's own loop checks before it waits: no exit asked for, no input
  // held back by an earlier pass, no posted event undelivered.
  bool nothingDue() {
    const auto* d = static_cast<QEventDispatcherWin32Private*>(d_ptr.data());
    return !d->interrupt.loadRelaxed() && d->queuedUserInputEvents.isEmpty() && d->queuedSocketEvents.isEmpty() &&
           d->threadData.loadRelaxed()->canWaitLocked();
  }
};

}  // namespace

void UseOwnEventDispatcher() { QCoreApplication::setEventDispatcher(new LeanEventDispatcher); }

}  // namespace quintrel
