#include "AppFont.h"

#include "ui/ServoSlider.h"
#include "ui/frmMain.h"
#include "ui/frmPoses.h"

#include <QtTest>
#include <QtWidgets>

#include <algorithm>
#include <memory>
#include <optional>

using namespace quintrel;

namespace {

// The part of a widget that its ancestors and the screen leave on view, in
// its own coordinates: all of it when nothing cuts it off.
QRect OnView(const QWidget* widget) {
  QRect shown = widget->rect();
  QPoint offset;
  for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
    offset += w->pos();
    shown &= w->parentWidget()->rect().translated(-offset);
  }
  const QRect screen = widget->screen()->availableGeometry();
  return shown & QRect(widget->mapFromGlobal(screen.topLeft()), screen.size());
}

bool WhollyOnView(const QWidget* widget) { return OnView(widget) == widget->rect(); }

// As much of the widget as a view of this size can hold is on view.
bool OnViewAsFarAsItFits(const QWidget* widget, QSize view) {
  const QRect shown = OnView(widget);
  return shown.width() >= std::min(widget->width(), view.width()) &&
         shown.height() >= std::min(widget->height(), view.height());
}

bool ThumbOnView(const QWidget* widget) {
  const auto* slider = qobject_cast<const ServoSlider*>(widget);
  if (slider == nullptr) {
    qFatal("%s is not a servo slider", qPrintable(widget->objectName()));
  }
  const QRect thumb = slider->visualRect(QStyle::SC_ScrollBarSlider);
  return OnView(widget).contains(thumb);
}

QString Describe(const QWidget* widget) {
  const QRect shown = OnView(widget);
  const QString part =
      shown.isEmpty()
          ? QStringLiteral("nothing")
          : QStringLiteral("%1 x %2 at %3,%4").arg(shown.width()).arg(shown.height()).arg(shown.x()).arg(shown.y());
  return QStringLiteral("%1: %2 of %3 x %4 on view")
      .arg(widget->objectName(), part)
      .arg(widget->width())
      .arg(widget->height());
}

// One click in a part of a scroll bar, where the style draws that part.
void ClickPart(QScrollBar* bar, QStyle::SubControl part) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.subControls = QStyle::SC_All;
  const QRect place = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, place.center());
}

// Pages, then steps, the view along one scroll bar until the widget is
// wholly on view along it, as a mouse user does; false when the bar runs out
// first.
bool ScrollTo(QAbstractScrollArea* area, Qt::Orientation orientation, const QWidget* widget) {
  QScrollBar* bar = orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
  for (int click = 0; click < 500; ++click) {
    const QPoint at = widget->mapTo(area->viewport(), QPoint());
    const int start = orientation == Qt::Horizontal ? at.x() : at.y();
    const int end = start + (orientation == Qt::Horizontal ? widget->width() : widget->height());
    const int view = orientation == Qt::Horizontal ? area->viewport()->width() : area->viewport()->height();
    if (start >= 0 && end <= view) {
      return true;
    }
    const bool before = start < 0;
    if (bar->value() == (before ? bar->minimum() : bar->maximum())) {
      return false;
    }
    const bool outOfView = end <= 0 || start >= view;
    ClickPart(bar, outOfView ? (before ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage)
                             : (before ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine));
  }
  return false;
}

// Pages the view to its top or bottom with its vertical scroll bar, as a
// mouse user does; false when it does not get there.
bool PageToEnd(QAbstractScrollArea* area, bool top) {
  QScrollBar* bar = area->verticalScrollBar();
  const int end = top ? bar->minimum() : bar->maximum();
  for (int click = 0; click < 100 && bar->value() != end; ++click) {
    ClickPart(bar, top ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage);
  }
  return bar->value() == end;
}

// The screens that hold the laid-out window: a small laptop's and a
// netbook's.
bool HoldsTheLaidOutWindow(QSize screen) { return screen == QSize(1366, 768) || screen == QSize(1024, 600); }

struct Case {
  int points;
  bool fits;  // the window as laid out, without scrolling
};

}  // namespace

Q_DECLARE_METATYPE(Case)

class TestSmallScreen : public QObject {
  Q_OBJECT

private:
  std::optional<AppFont> font_;
  std::unique_ptr<frmMain> form_;

  // The rows this screen is for: a 20 pt desktop font on a 1366 x 768
  // laptop or a 1024 x 600 netbook, where the usual font fits as laid out;
  // and on a screen too small for the laid-out window, the usual font and
  // 20 pt.
  static QList<std::pair<QString, Case>> rows() {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QString size = QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height());
    return {{size + ", 9 pt", Case{9, HoldsTheLaidOutWindow(screen)}}, {size + ", 20 pt", Case{20, false}}};
  }
  static void addRows() {
    QTest::addColumn<Case>("row");
    for (const auto& [name, row] : rows()) {
      QTest::newRow(qPrintable(name)) << row;
    }
  }

  bool open(int points) {
    font_.emplace(QFont(QStringLiteral("DejaVu Sans"), points));
    form_ = std::make_unique<frmMain>(PortTable{});
    form_->show();
    QApplication::setActiveWindow(form_.get());
    return QTest::qWaitForWindowActive(form_.get());
  }

  template <typename T>
  T* get(const QString& name) const {
    T* child = form_->findChild<T*>(name);
    if (child == nullptr) {
      qFatal("no %s", qPrintable(name));
    }
    return child;
  }

  QAbstractScrollArea* scroller() const { return qobject_cast<QAbstractScrollArea*>(form_->centralWidget()); }

  // The room the client has on view.
  QSize view() const {
    return scroller() != nullptr ? scroller()->viewport()->size() : form_->screen()->availableGeometry().size();
  }

private slots:
  void initTestCase() {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    if (!HoldsTheLaidOutWindow(screen) && screen.height() >= 417) {
      QSKIP("runs on a 1366 x 768 or 1024 x 600 screen, or one too small for the laid-out window");
    }
  }
  void cleanup() {
    form_.reset();
    font_.reset();
  }

  // The whole window, frame and menu bar included, stays within the
  // screen's free area; where it fits as laid out, nothing changes.
  void windowFitsTheScreen_data() { addRows(); }
  void windowFitsTheScreen() {
    QFETCH(Case, row);
    QVERIFY(open(row.points));
    const QRect available = form_->screen()->availableGeometry();
    const QSize frame = form_->frameGeometry().size();
    auto* client = get<QWidget>(QStringLiteral("client"));
    qInfo(
        "window %d x %d with its frame on %d x %d, client %d x %d, on view "
        "%d x %d",
        frame.width(), frame.height(), available.width(), available.height(), client->width(), client->height(),
        OnView(client).width(), OnView(client).height());
    QVERIFY2(frame.width() <= available.width() && frame.height() <= available.height(),
             qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(available.width())
                            .arg(available.height())));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    if (row.fits) {
      QCOMPARE(form_->centralWidget(), client);
      QCOMPARE(client->size(), QSize(337, 417));
      QCOMPARE(form_->findChildren<QAbstractScrollArea*>().size(), 0);
      return;
    }
    // Nothing shrinks: the client keeps the size its font needs.
    QVERIFY(client->width() >= 337 && client->height() >= 417);
    QVERIFY(scroller() != nullptr);
    QVERIFY(view().width() < client->width() || view().height() < client->height());
  }

  // Tab walks every control that takes the focus, and each comes on view as
  // it gets the focus: wholly where the view can hold it, else as much of it
  // as the view holds, a slider with its thumb. A slider brings its readout
  // and number along where the view is tall enough for all three.
  void tabbingShowsEveryControl_data() { addRows(); }
  void tabbingShowsEveryControl() {
    QFETCH(Case, row);
    QVERIFY(open(row.points));
    const QSize view = this->view();
    QStringList order{"cmdReset"};
    for (int i = 0; i < 8; ++i) order << QStringLiteral("fScrServo(%1)").arg(i);
    for (int i = 0; i < 8; ++i) order << QStringLiteral("chkCtrlBit(%1)").arg(i);
    order << "cmdStore"
          << "cmdRecall"
          << "cmdReset";
    for (int step = 0; step < order.size(); ++step) {
      if (step > 0) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      }
      QWidget* focus = QApplication::focusWidget();
      QCOMPARE(focus->objectName(), order[step]);
      const bool fitsTheView = focus->width() <= view.width() && focus->height() <= view.height();
      QVERIFY2(fitsTheView ? WhollyOnView(focus) : OnViewAsFarAsItFits(focus, view), qPrintable(Describe(focus)));
      if (!order[step].startsWith(u"fScrServo")) {
        continue;
      }
      QVERIFY2(ThumbOnView(focus), qPrintable(Describe(focus)));
      const QString index = order[step].mid(order[step].indexOf(u'('));
      auto* readout = get<QWidget>("lblPos" + index);
      auto* number = get<QWidget>("lblServo" + index);
      const int column = number->geometry().bottom() - readout->geometry().top() + 1;
      if (column <= view.height()) {
        QVERIFY2(WhollyOnView(readout), qPrintable(Describe(readout)));
        QVERIFY2(WhollyOnView(number), qPrintable(Describe(number)));
      }
    }
  }

  // Where the view holds a slider with its readout and its number, Tab
  // brings all three on view, from a view paged away to either end: at the
  // top the number, at the bottom the readout would be left out with the
  // slider alone.
  void tabBringsTheReadoutAndNumberAlong_data() {
    QTest::addColumn<Case>("row");
    QTest::addColumn<bool>("forwards");
    QTest::addColumn<bool>("viewAtTop");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("servo");
    for (const auto& [name, row] : rows()) {
      QTest::newRow(qPrintable(name + ", Tab from Reset All to servo 1, the view at the top"))
          << row << true << true << "cmdReset" << 0;
      QTest::newRow(qPrintable(name + ", Shift+Tab from output 1 to servo 8, the view at the bottom"))
          << row << false << false << "chkCtrlBit(0)" << 7;
    }
  }

  void tabBringsTheReadoutAndNumberAlong() {
    QFETCH(Case, row);
    QFETCH(bool, forwards);
    QFETCH(bool, viewAtTop);
    QFETCH(QString, from);
    QFETCH(int, servo);
    QVERIFY(open(row.points));
    auto* readout = get<QWidget>(QStringLiteral("lblPos(%1)").arg(servo));
    auto* slider = get<QWidget>(QStringLiteral("fScrServo(%1)").arg(servo));
    auto* number = get<QWidget>(QStringLiteral("lblServo(%1)").arg(servo));
    const int column = number->geometry().bottom() - readout->geometry().top() + 1;
    if (column > view().height()) {
      QSKIP(qPrintable(QStringLiteral("a slider's column, %1 pixels, is taller than the view, %2 pixels")
                           .arg(column)
                           .arg(view().height())));
    }
    for (int step = 0; step < 20 && QApplication::focusWidget()->objectName() != from; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget()->objectName(), from);
    if (scroller() != nullptr) {
      QVERIFY(PageToEnd(scroller(), viewAtTop));
    }
    QTest::keyClick(QApplication::focusWidget(), forwards ? Qt::Key_Tab : Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), slider);
    for (const QWidget* widget : {readout, slider, number}) {
      QVERIFY2(WhollyOnView(widget), qPrintable(Describe(widget)));
    }
  }

  // The thumb of a focused slider stays on view as the keys move it from one
  // end to the other.
  void keysKeepTheThumbOnView_data() { addRows(); }
  void keysKeepTheThumbOnView() {
    QFETCH(Case, row);
    QVERIFY(open(row.points));
    auto* slider = get<QScrollBar>(QStringLiteral("fScrServo(6)"));
    while (QApplication::focusWidget() != slider) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_End, Qt::Key_PageUp}) {
      QTest::keyClick(slider, key);
      QVERIFY2(ThumbOnView(slider), qPrintable(QStringLiteral("%1 at %2").arg(Describe(slider)).arg(slider->value())));
    }
  }

  // The Poses window, opened with Alt+M, O, fits the screen whole, frame
  // and all, and each of its controls has the room its text asks for.
  void posesWindowFitsTheScreen_data() { addRows(); }
  void posesWindowFitsTheScreen() {
    QFETCH(Case, row);
    if (!HoldsTheLaidOutWindow(QGuiApplication::primaryScreen()->size())) {
      QSKIP("a screen too small for the laid-out window");
    }
    QVERIFY(open(row.points));
    QTest::keyClick(form_.get(), Qt::Key_M, Qt::AltModifier);
    auto* menu = get<QMenu>(QStringLiteral("mnuMotion"));
    QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    QTest::keyClick(menu, Qt::Key_O);
    auto* poses = get<frmPoses>(QStringLiteral("frmPoses"));
    QVERIFY(QTest::qWaitForWindowExposed(poses));
    const QRect available = poses->screen()->availableGeometry();
    const QRect frame = poses->frameGeometry();
    qInfo("Poses window %d x %d with its frame on %d x %d", frame.width(), frame.height(), available.width(),
          available.height());
    QVERIFY2(frame.width() <= available.width() && frame.height() <= available.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(frame.width()).arg(frame.height())));
    for (QWidget* control : poses->findChildren<QWidget*>()) {
      if (!control->isVisible() || control->parentWidget() != poses) {
        continue;
      }
      QVERIFY2(WhollyOnView(control), qPrintable(Describe(control)));
      if (qobject_cast<QPushButton*>(control) != nullptr) {
        const QSize wanted = control->sizeHint();
        QVERIFY2(control->width() >= wanted.width() && control->height() >= wanted.height(),
                 qPrintable(QStringLiteral("%1: %2 x %3 of %4 x %5")
                                .arg(control->objectName())
                                .arg(control->width())
                                .arg(control->height())
                                .arg(wanted.width())
                                .arg(wanted.height())));
      }
    }
  }

  // A mouse user scrolls the view to each servo number and can click it.
  void servoNumbersCanBeScrolledTo_data() { addRows(); }
  void servoNumbersCanBeScrolledTo() {
    QFETCH(Case, row);
    QVERIFY(open(row.points));
    for (int i = 0; i < 8; ++i) {
      auto* number = get<QLabel>(QStringLiteral("lblServo(%1)").arg(i));
      auto* slider = get<QScrollBar>(QStringLiteral("fScrServo(%1)").arg(i));
      if (!row.fits) {
        QVERIFY(scroller() != nullptr);
        QVERIFY2(ScrollTo(scroller(), Qt::Vertical, number), qPrintable(Describe(number)));
        QVERIFY2(ScrollTo(scroller(), Qt::Horizontal, number), qPrintable(Describe(number)));
      }
      QVERIFY2(WhollyOnView(number), qPrintable(Describe(number)));
      slider->setValue(slider->minimum());
      QTest::mouseClick(number, Qt::LeftButton);
      QCOMPARE(slider->value(), 154);
    }
  }
};

QTEST_MAIN(TestSmallScreen)
#include "tst_smallscreen.moc"
