/*
 * Drags the pointer on an X display with XTest's fake input and blocks the calling thread until
 * the drag is over. The connection sits in a unique_ptr that disconnects, so the early throws
 * close it too. Each deadline is counted from the one before, so one late wake-up does not shift
 * the later moves.
 */
#include "PointerDrag.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace {

struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// Carries whole seconds out of the nanoseconds, for steps that are not negative: 999'000'000 ns
// plus 16'667'000 ns gives one second more and 15'667'000 ns.
timespec Add(timespec at, std::chrono::nanoseconds step) {
  const long long ns = at.tv_nsec + step.count();
  at.tv_sec += time_t(ns / 1'000'000'000);
  at.tv_nsec = long(ns % 1'000'000'000);
  return at;
}

}  // namespace

long DragPointer(const std::string& display, int x, int y, std::chrono::milliseconds span) {
  int screenNumber = 0;
  std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(display.c_str(), &screenNumber));
  if (xcb_connection_has_error(connection.get()) != 0) {
    throw std::runtime_error("cannot reach the display " + display);
  }
  xcb_connection_t* c = connection.get();
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
  if (xtest == nullptr || xtest->present == 0) {
    throw std::runtime_error("the display " + display + " has no XTest");
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const auto fake = [&](std::uint8_t type, std::uint8_t detail, int atX, int atY) {
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, root, std::int16_t(atX), std::int16_t(atY), 0);
    // Left in XCB's buffer, the moves would reach the server late and in bunches.
    xcb_flush(c);
  };
  fake(XCB_MOTION_NOTIFY, 0, x, y);
  fake(XCB_BUTTON_PRESS, 1, x, y);
  timespec next{};
  ::clock_gettime(CLOCK_MONOTONIC, &next);
  // Rounded down: 3 s holds 179 whole intervals of 16'667 us.
  const long moves = long(std::chrono::microseconds(span) / MOVE_INTERVAL);
  for (long n = 0; n < moves; ++n) {
    next = Add(next, MOVE_INTERVAL);
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    // Moves 0 to 19 climb 60 pixels, and moves 20 to 39 come back down to the starting height.
    y += (n / MOVES_EACH_WAY) % 2 == 0 ? -MOVE_STEP : MOVE_STEP;
    fake(XCB_MOTION_NOTIFY, 0, x, y);
  }
  fake(XCB_BUTTON_RELEASE, 1, x, y);
  // A round trip: the server has taken every move before this returns.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return moves;
}
