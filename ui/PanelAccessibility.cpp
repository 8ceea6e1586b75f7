#include "ui/PanelAccessibility.h"

#include "core/PulseText.h"
#include "core/ServoLimits.h"
#include "ui/ClickableLabel.h"
#include "ui/ServoSlider.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <cmath>

namespace quintrel {

namespace {

int Microseconds(int position) { return QString::fromStdString(PulseText(position)).trimmed().toInt(); }

class ServoSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit ServoSliderAccessible(ServoSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                               : QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      return QStringLiteral("%1 microseconds").arg(Microseconds(slider()->value()));
    }
    return QAccessibleWidget::text(t);
  }

  QVariant currentValue() const override { return Microseconds(slider()->value()); }
  // To the nearest position the slider can take.
  void setCurrentValue(const QVariant& value) override {
    const int position = int(std::lround(value.toDouble() / double(US_PER_STEP)));
    slider()->setValue(std::clamp(position, SERVO_MIN, SERVO_MAX));
  }
  QVariant maximumValue() const override { return Microseconds(SERVO_MAX); }
  QVariant minimumValue() const override { return Microseconds(SERVO_MIN); }
  QVariant minimumStepSize() const override { return double(US_PER_STEP); }

private:
  ServoSlider* slider() const { return static_cast<ServoSlider*>(widget()); }
};

class ServoNumberAccessible : public QAccessibleWidget {
public:
  explicit ServoNumberAccessible(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      return QStringLiteral("Centre servo %1").arg(static_cast<ClickableLabel*>(widget())->text());
    }
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      emit static_cast<ClickableLabel*>(widget())->clicked();
    }
  }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className == QLatin1String(ServoSlider::staticMetaObject.className())) {
    return new ServoSliderAccessible(static_cast<ServoSlider*>(object));
  }
  if (className == QLatin1String(ClickableLabel::staticMetaObject.className())) {
    return new ServoNumberAccessible(static_cast<ClickableLabel*>(object));
  }
  return nullptr;
}

}  // namespace

void InstallPanelAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace quintrel
