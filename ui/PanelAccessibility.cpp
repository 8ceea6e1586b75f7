#include "ui/PanelAccessibility.h"

#include "core/PulseText.h"
#include "core/ServoLimits.h"
#include "ui/Announcer.h"
#include "ui/ClickableLabel.h"
#include "ui/Contrast.h"
#include "ui/Messages.h"
#include "ui/ObjectNames.h"
#include "ui/ServoSlider.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace quintrel {

namespace {

class ServoSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit ServoSliderAccessible(ServoSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type != QAccessible::ValueInterface) {
      return QAccessibleWidget::interface_cast(type);
    }
    // The bridges tell of a value change only to a control that shows a
    // value at that moment.
    return slider()->holdsBackValueChanges() ? nullptr : static_cast<QAccessibleValueInterface*>(this);
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Value: return Messages::SliderValue(slider()->value());
      // Screen readers speak the value as a bare number: the unit and the
      // centring key come after it.
      case QAccessible::Description: return Messages::SliderDescription(QAccessibleWidget::text(QAccessible::Name));
      default: return QAccessibleWidget::text(t);
    }
  }

  QVariant currentValue() const override { return PulseMicroseconds(slider()->value()); }
  // To the nearest position the slider can take.
  void setCurrentValue(const QVariant& value) override {
    // Microseconds become slider positions by the same factor that minimumStepSize() reports. A
    // request beyond either end stops at that end, and a value that is no number converts to 0 and
    // is clamped likewise.
    const int position = int(std::lround(value.toDouble() / double(US_PER_STEP)));
    slider()->setValue(std::clamp(position, SERVO_MIN, SERVO_MAX));
  }
  QVariant maximumValue() const override { return PulseMicroseconds(SERVO_MAX); }
  QVariant minimumValue() const override { return PulseMicroseconds(SERVO_MIN); }
  QVariant minimumStepSize() const override { return double(US_PER_STEP); }

private:
  ServoSlider* slider() const { return static_cast<ServoSlider*>(widget()); }
};

class ServoNumberAccessible : public QAccessibleWidget {
public:
  explicit ServoNumberAccessible(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      return Messages::CentreServoAction(static_cast<ClickableLabel*>(widget())->text());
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

// Spoken as soon as it is shown.
class AnnouncerAccessible : public QAccessibleWidget {
public:
  explicit AnnouncerAccessible(Announcer* announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}

  // Announcer::say() sets the text before it shows the label, so a reader that asks for the name
  // on that event gets the fresh news.
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? static_cast<Announcer*>(widget())->text() : QAccessibleWidget::text(t);
  }
};

// Highlighting a disabled item is what lets a keyboard user hear why it is
// disabled; it still cannot be triggered. The styles draw no highlight on a
// disabled item, and some a faint one on the others, so the item the keys
// reach wears a focus ring too, which leaves its greyed text as it is.
class DisabledItemsReachable : public QProxyStyle {
public:
  // Of the application's style: without a name the proxy would take the
  // desktop's.
  DisabledItemsReachable() : QProxyStyle(QApplication::style()->name()) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    return hint == SH_Menu_AllowActiveAndDisabled ? 1 : QProxyStyle::styleHint(hint, option, widget, data);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_MenuItem && widget != nullptr && (option->state & State_Selected)) {
      PaintFocusRing(*painter, option->rect, widget->palette(), FocusRingWidth(*widget));
    }
  }
};

// A port item as the menu's own items are, with the device behind the
// port, or why it is disabled, as its description.
class PortItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  PortItemAccessible(QAction* action, QMenu* menu) : action_(action), menu_(menu) {}

  // Each pointer turns null when its object is destroyed. The methods below use them unchecked, so
  // a client must ask here first.
  bool isValid() const override { return !action_.isNull() && !menu_.isNull(); }
  QObject* object() const override { return action_; }
  QWindow* window() const override { return menu_->windowHandle(); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::MenuItem; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      // The ampersand only marks the mnemonic: "&COM1" is read as "COM1".
      case QAccessible::Name: return QString(action_->text()).remove(u'&');
      case QAccessible::Description: return action_->toolTip();
      default: return {};
    }
  }
  QRect rect() const override {
    // The menu gives the item's place in its own coordinates, while accessibility clients expect
    // the screen's.
    const QRect place = menu_->actionGeometry(action_);
    return QRect(menu_->mapToGlobal(place.topLeft()), place.size());
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.disabled = !action_->isEnabled();
    state.invisible = !menu_->isVisible();
    state.focusable = action_->isEnabled();
    // Follows the menu's highlight, so a disabled item the arrow keys stop on is focused though
    // not focusable.
    state.focused = menu_->activeAction() == action_;
    state.checkable = action_->isCheckable() && action_->isEnabled();
    state.checked = action_->isChecked();
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return action_->isEnabled() ? QStringList{pressAction()} : QStringList(); }
  void doAction(const QString& name) override {
    // Checked again, because the item may have been disabled since the client fetched the action
    // names.
    if (name == pressAction() && action_->isEnabled()) {
      action_->trigger();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<QAction> action_;
  QPointer<QMenu> menu_;
};

// Qt tries the object's own class name first and then those of its base classes, so exact
// comparison is enough. Null lets it go on to its other factories.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className == QLatin1String("QAction") && names::IsPortItem(object->objectName())) {
    auto* action = static_cast<QAction*>(object);
    // The wrapper needs a menu for its geometry and highlight: the first one holding the action
    // serves, and an action in no menu gets no wrapper.
    for (QObject* owner : action->associatedObjects()) {
      if (auto* menu = qobject_cast<QMenu*>(owner)) {
        return new PortItemAccessible(action, menu);
      }
    }
    return nullptr;
  }
  // The meta-object's name includes the namespace, as the name Qt passes in does.
  if (className == QLatin1String(ServoSlider::staticMetaObject.className())) {
    return new ServoSliderAccessible(static_cast<ServoSlider*>(object));
  }
  if (className == QLatin1String(Announcer::staticMetaObject.className())) {
    return new AnnouncerAccessible(static_cast<Announcer*>(object));
  }
  if (className == QLatin1String(ClickableLabel::staticMetaObject.className())) {
    return new ServoNumberAccessible(static_cast<ClickableLabel*>(object));
  }
  return nullptr;
}

}  // namespace

void InstallPanelAccessibility() {
  // The static's initialiser runs at the first call alone, so Factory is registered once. Qt
  // caches the interface it makes for an object, so one queried earlier could keep its plain one.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  Q_UNUSED(installed);
}

void LetKeyboardReachDisabledItems(QMenu* menu) {
  auto* style = new DisabledItemsReachable;
  // A widget does not take ownership of its style; as the menu's child, it is deleted with the
  // menu.
  style->setParent(menu);
  menu->setStyle(style);
}

}  // namespace quintrel
