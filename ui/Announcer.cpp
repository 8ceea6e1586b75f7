#include "ui/Announcer.h"

namespace quintrel {

Announcer::Announcer(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("announcer"));
  // Nothing to see: the window shows the same news in its title.
  setGeometry(0, 0, 0, 0);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void Announcer::say(const QString& news) {
  hide();
  setText(news);
  show();
}

}  // namespace quintrel
