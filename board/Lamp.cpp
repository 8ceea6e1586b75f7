/*
 * Draws one output as a coloured disc and keeps assistive technologies in step with it. A change
 * of state goes through setOn, which asks for a repaint and announces the change, while
 * LampAccessible reads the state from the lamp whenever it is asked.
 */
#include "board/Lamp.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace quintrel {

namespace {

// A lamp is an indicator that is on or off, for assistive technologies too.
class LampAccessible : public QAccessibleWidget {
public:
  explicit LampAccessible(Lamp* lamp) : QAccessibleWidget(lamp, QAccessible::Indicator) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = static_cast<Lamp*>(widget())->isOn();
    return state;
  }
  // The name says the state too: a screen reader's review of a window
  // speaks an indicator by its name alone.
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: return QStringLiteral("%1 %2").arg(widget()->accessibleName(), text(QAccessible::Value));
      case QAccessible::Value:
        return static_cast<Lamp*>(widget())->isOn() ? QStringLiteral("on") : QStringLiteral("off");
      default: return QAccessibleWidget::text(t);
    }
  }
};

// Matches by class name alone; for other classes nullptr lets Qt go on to its other factories.
QAccessibleInterface* LampFactory(const QString& className, QObject* object) {
  return className == QLatin1String(Lamp::staticMetaObject.className()) ? new LampAccessible(static_cast<Lamp*>(object))
                                                                        : nullptr;
}

}  // namespace

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(LampFactory);
    return true;
  }();
  Q_UNUSED(installed);
  setFixedSize(sizeHint());
}

void Lamp::setOn(bool on) {
  // BoardWindow::showFrame sets every lamp, so this test keeps unchanged ones from being repainted
  // and announced.
  if (on_ != on) {
    on_ = on;
    update();
    QAccessible::State changed;
    // Marks which flag changed, not its new value, so it is true when the lamp goes off too.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
  }
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Dark), 1));
  painter.setBrush(on_ ? QColor(255, 176, 0) : QColor(70, 60, 50));
  // The 2 pixel inset leaves an 18 by 18 disc in the 22 by 22 widget, with room for the outline.
  painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
}

}  // namespace quintrel
