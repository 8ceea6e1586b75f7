#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>

namespace quintrel {

// Tells a key pressed on its own from one held down or struck again at
// once, by when its presses and releases arrive. Neither the toolkit's
// auto-repeat flag nor the events' own times can be trusted: on a busy
// machine the flag is often wrong, and a screen reader that looks at every
// key first passes on copies without their times. A held key repeats as a
// release with a press right behind it.
class HeldKeys : public QObject {
  Q_OBJECT

public:
  HeldKeys(std::chrono::milliseconds restInterval, QObject* parent);

  void setRestInterval(std::chrono::milliseconds restInterval) { restInterval_ = restInterval; }

  // True if the keys were at rest before this press: none down, and none
  // let go less than the rest interval before.
  bool press(int key);
  void release(int key);
  // The keys went elsewhere: what was held is over, and nothing is told.
  void forget();

signals:
  // After presses that were not at rest, every key has been up for the
  // rest interval.
  void rested();

private:
  void restNow();

  std::chrono::milliseconds restInterval_;
  QSet<int> down_;
  QDeadlineTimer quietAfter_{0};  // when the last release stops counting
  bool held_ = false;
  QTimer restTimer_;
};

}  // namespace quintrel
