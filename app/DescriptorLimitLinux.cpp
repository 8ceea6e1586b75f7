#include "app/DescriptorLimit.h"

#include <QByteArray>

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <poll.h>
#include <sys/epoll.h>

namespace quintrel {

namespace {

static_assert(sizeof(GPollFD) == sizeof(pollfd), "GLib's poll records are the system's");
static_assert(EPOLLIN == POLLIN && EPOLLPRI == POLLPRI && EPOLLOUT == POLLOUT && EPOLLERR == POLLERR &&
                  EPOLLHUP == POLLHUP,
              "epoll's event bits are poll's");

// Made at start-up, while descriptors are free: none may be left later.
int epollWait = -1;

// poll() as the system's would answer, by epoll: each descriptor once, with
// the events of all its records.
gint WaitByEpoll(GPollFD* records, guint count, gint timeout) {
  std::vector<int> seen;
  std::vector<int> watched;
  gint ready = 0;
  for (guint i = 0; i < count; ++i) {
    records[i].revents = 0;
  }
  for (guint i = 0; i < count; ++i) {
    const int fd = records[i].fd;
    if (fd < 0 || std::find(seen.begin(), seen.end(), fd) != seen.end()) {
      continue;
    }
    seen.push_back(fd);
    epoll_event wanted{};
    for (guint j = i; j < count; ++j) {
      if (records[j].fd == fd) {
        wanted.events |= records[j].events;
      }
    }
    wanted.data.fd = fd;
    if (::epoll_ctl(epollWait, EPOLL_CTL_ADD, fd, &wanted) == 0) {
      watched.push_back(fd);
      continue;
    }
    // What epoll cannot watch, poll answers at once: a plain file is
    // always ready, a closed descriptor is invalid.
    const gushort answer = errno == EPERM ? gushort(POLLIN | POLLOUT) : gushort(POLLNVAL);
    for (guint j = i; j < count; ++j) {
      if (records[j].fd == fd) {
        records[j].revents = gushort(answer & (records[j].events | POLLNVAL));
        ready += records[j].revents != 0;
      }
    }
  }

  std::vector<epoll_event> events(std::max<std::size_t>(watched.size(), 1));
  const int woken = ::epoll_wait(epollWait, events.data(), int(events.size()), ready > 0 ? 0 : timeout);
  const int waitError = errno;
  for (const int fd : watched) {
    ::epoll_ctl(epollWait, EPOLL_CTL_DEL, fd, nullptr);
  }
  if (woken < 0) {
    errno = waitError;
    return -1;
  }
  for (int e = 0; e < woken; ++e) {
    for (guint j = 0; j < count; ++j) {
      if (records[j].fd == events[e].data.fd) {
        records[j].revents = gushort(events[e].events & (records[j].events | POLLERR | POLLHUP));
        ready += records[j].revents != 0;
      }
    }
  }
  return ready;
}

// poll() refuses to wait on more descriptors than RLIMIT_NOFILE allows
// (EINVAL), as when the limit is lowered on the running program; GLib's loop
// then turns round without ever dispatching, so no tick, signal or click is
// handled again. epoll_wait knows no such bound.
gint WaitAtAnyLimit(GPollFD* records, guint count, gint timeout) {
  const int ready = ::poll(reinterpret_cast<pollfd*>(records), nfds_t(count), timeout);
  if (ready >= 0 || errno != EINVAL) {
    return ready;
  }
  return WaitByEpoll(records, count, timeout);
}

}  // namespace

void KeepRunningOutOfDescriptors() {
  // Qt's X11 window system takes each new window's or menu's image as shared
  // memory whose descriptor the X server passes back; with none free to
  // receive it the X connection breaks, and Qt waits for that reply for
  // good. Images go over the connection itself instead.
  qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
  // Qt's dispatcher iterates GLib's default context on the main thread.
  epollWait = ::epoll_create1(EPOLL_CLOEXEC);
  if (epollWait >= 0) {
    g_main_context_set_poll_func(g_main_context_default(), WaitAtAnyLimit);
  }
}

}  // namespace quintrel
