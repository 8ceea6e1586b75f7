#pragma once

#include <QLabel>

namespace quintrel {

// Says a short piece of news to assistive technologies without taking the
// focus: a notification that appears, unseen, each time it has news. Screen
// readers speak a notification when it is shown.
class Announcer : public QLabel {
  Q_OBJECT

public:
  explicit Announcer(QWidget* parent);

  void say(const QString& news);
};

}  // namespace quintrel
