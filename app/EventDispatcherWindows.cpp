#include "app/EventDispatcher.h"
#include "link/WaitingLoop.h"

#include <QCoreApplication>
#include <QtCore/private/qeventdispatcher_win_p.h>
#include <QtCore/private/qthread_p.h>
#include <QtGui/private/qwindowsguieventdispatcher_p.h>

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

// What this file reads of Qt's internals, as Qt 6.4.2 built by MinGW-w64 for
// 64-bit Windows lays it out; CMake builds it for that Qt alone. Should a
// Qt be added there whose members moved or changed, the build stops here.
static_assert(std::is_same_v<decltype(QEventDispatcherWin32Private::interrupt), QAtomicInt>);
static_assert(std::is_same_v<decltype(QEventDispatcherWin32Private::queuedUserInputEvents), QList<MSG>>);
static_assert(std::is_same_v<decltype(QEventDispatcherWin32Private::queuedSocketEvents), QList<MSG>>);
static_assert(std::is_same_v<decltype(QObjectPrivate::threadData), QAtomicPointer<QThreadData>>);
static_assert(std::is_same_v<decltype(QThreadData::canWait), bool>);
static_assert(std::is_same_v<decltype(QPostEventList::mutex), QMutex>);
static_assert(std::is_base_of_v<QEventDispatcherWin32, QWindowsGuiEventDispatcher>);
#pragma GCC diagnostic push
// Qt's classes are not standard-layout; GCC gives their offsets all the same.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(QEventDispatcherWin32Private) == 272);
static_assert(offsetof(QEventDispatcherWin32Private, interrupt) == 144);
static_assert(offsetof(QEventDispatcherWin32Private, queuedUserInputEvents) == 224);
static_assert(offsetof(QEventDispatcherWin32Private, queuedSocketEvents) == 248);
static_assert(offsetof(QObjectPrivate, threadData) == 88);
static_assert(sizeof(QThreadData) == 152);
static_assert(offsetof(QThreadData, postEventList) == 40);
static_assert(offsetof(QThreadData, canWait) == 145);
static_assert(offsetof(QPostEventList, mutex) == 48);
static_assert(sizeof(QWindowsGuiEventDispatcher) == 24);
#pragma GCC diagnostic pop

namespace quintrel {

namespace {

// Qt's dispatcher waits on the message queue alone and goes once round its
// whole loop, a message peek and a poll of the queue, after each wake-up.
// The transmit timer wakes it 50 times a second with nothing else to do.
// This one waits on the queue and on the handles it is given, calls back
// straight from its wait when a handle is signalled or a completion routine
// has run, and waits again while nothing else is due; the messages and all
// else it hands to Qt's, which then only looks and does not wait.
class LeanEventDispatcher final : public QWindowsGuiEventDispatcher, public WaitingLoop {
public:
  LeanEventDispatcher() { setObjectName(QStringLiteral("LeanEventDispatcher")); }

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override {
    if (!flags.testFlag(QEventLoop::WaitForMoreEvents)) {
      return QWindowsGuiEventDispatcher::processEvents(flags);
    }
    const QEventLoop::ProcessEventsFlags withoutWaiting = flags & ~QEventLoop::WaitForMoreEvents;
    for (;;) {
      if (!waitWhileNothingDue(flags)) {
        return QWindowsGuiEventDispatcher::processEvents(flags);  // the wait failed: Qt's own
      }
      const bool interrupted = qt().interrupt.loadRelaxed();
      const bool handled = QWindowsGuiEventDispatcher::processEvents(withoutWaiting);
      if (handled || interrupted) {
        return handled;
      }
    }
  }

  void waitOn(Handle handle, std::function<void()> signalled) override {
    stopWaitingOn(handle);
    handles_.push_back(handle);
    calls_.push_back(std::move(signalled));
  }

  void stopWaitingOn(Handle handle) override {
    const auto at = std::find(handles_.begin(), handles_.end(), handle);
    if (at != handles_.end()) {
      calls_.erase(calls_.begin() + (at - handles_.begin()));
      handles_.erase(at);
    }
  }

private:
  QEventDispatcherWin32Private& qt() const { return *static_cast<QEventDispatcherWin32Private*>(d_ptr.data()); }

  // What Qt's own loop checks before it waits: no exit asked for, no input
  // held back by an earlier pass that may now be delivered, no posted event
  // undelivered.
  bool nothingDue(QEventLoop::ProcessEventsFlags flags) const {
    const QEventDispatcherWin32Private& d = qt();
    return !d.interrupt.loadRelaxed() &&
           (flags.testFlag(QEventLoop::ExcludeUserInputEvents) || d.queuedUserInputEvents.isEmpty()) &&
           (flags.testFlag(QEventLoop::ExcludeSocketNotifiers) || d.queuedSocketEvents.isEmpty()) &&
           d.threadData.loadRelaxed()->canWaitLocked();
  }

  // Returns once a message may be waiting or something else is due; false
  // if the wait itself failed.
  bool waitWhileNothingDue(QEventLoop::ProcessEventsFlags flags) {
    while (nothingDue(flags)) {
      emit aboutToBlock();
      const DWORD count = DWORD(handles_.size());
      const DWORD woken = ::MsgWaitForMultipleObjectsEx(count, handles_.data(), INFINITE, QS_ALLINPUT,
                                                        MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
      emit awake();
      if (woken < WAIT_OBJECT_0 + count) {
        const std::function<void()> call = calls_[woken - WAIT_OBJECT_0];  // it may stop waiting on its handle
        call();
      } else if (woken == WAIT_FAILED) {
        return false;
      } else if (woken != WAIT_IO_COMPLETION) {
        return true;
      }
    }
    return true;
  }

  std::vector<HANDLE> handles_;
  std::vector<std::function<void()>> calls_;
};

}  // namespace

void UseOwnEventDispatcher() { QCoreApplication::setEventDispatcher(new LeanEventDispatcher); }

}  // namespace quintrel
