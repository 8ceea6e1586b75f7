#include "BlackRows.h"
#include "TestWindow.h"

#include "core/PulseText.h"
#include "ui/ServoSlider.h"

#include <QtTest>
#include <QtWidgets>

#include <map>
#include <memory>

using namespace quintrel;

namespace {

// Where a click goes, if the step is not a key's.
enum class Spot { None, TopArrow, BottomArrow, TrackAbove, TrackBelow };

}  // namespace

class TestServoSlider : public QObject {
  Q_OBJECT

private slots:
  void arrowsTrackAndKeysStep_data() {
    QTest::addColumn<Spot>("spot");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("delta");
    QTest::newRow("top arrow") << Spot::TopArrow << Qt::Key{} << 1;
    QTest::newRow("bottom arrow") << Spot::BottomArrow << Qt::Key{} << -1;
    QTest::newRow("track above the thumb") << Spot::TrackAbove << Qt::Key{} << 5;
    QTest::newRow("track below the thumb") << Spot::TrackBelow << Qt::Key{} << -5;
    QTest::newRow("Up") << Spot::None << Qt::Key_Up << 1;
    QTest::newRow("Down") << Spot::None << Qt::Key_Down << -1;
    QTest::newRow("Page Up") << Spot::None << Qt::Key_PageUp << 5;
    QTest::newRow("Page Down") << Spot::None << Qt::Key_PageDown << -5;
    QTest::newRow("Home") << Spot::None << Qt::Key_Home << SERVO_MIN - SERVO_CENTER;
    QTest::newRow("End") << Spot::None << Qt::Key_End << SERVO_MAX - SERVO_CENTER;
  }

  void arrowsTrackAndKeysStep() {
    QFETCH(Spot, spot);
    QFETCH(Qt::Key, key);
    QFETCH(int, delta);
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(5);
    const QRect thumb = Part(bar, QStyle::SC_ScrollBarSlider);
    // The arrow buttons as the user sees them, whichever part each one is.
    QRect top = Part(bar, QStyle::SC_ScrollBarSubLine);
    QRect bottom = Part(bar, QStyle::SC_ScrollBarAddLine);
    if (top.y() > bottom.y()) {
      std::swap(top, bottom);
    }
    QVERIFY(top.bottom() < thumb.top() && thumb.bottom() < bottom.top());
    const QMap<Spot, QPoint> spots{
        {Spot::TopArrow, top.center()},
        {Spot::BottomArrow, bottom.center()},
        {Spot::TrackAbove, QPoint(thumb.center().x(), (top.bottom() + thumb.top()) / 2)},
        {Spot::TrackBelow, QPoint(thumb.center().x(), (thumb.bottom() + bottom.top()) / 2)},
    };
    if (spot != Spot::None) {
      Click(bar, spots[spot]);
    } else {
      bar->setFocus();
      QTest::keyClick(bar, key);
    }
    const int expected = SERVO_CENTER + delta;
    QCOMPARE(bar->value(), expected);
    QCOMPARE(w.state().servoPos[5], expected);
    QCOMPARE(w.readout(5)->text(), QString::fromStdString(PulseText(expected)));
  }

  // Where the thumb is drawn, found in the picture: the rows that change
  // when the value moves from the centre to one end and not to the other.
  void thumbIsDrawnHighForTheLongerPulse() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(3);
    const auto picture = [&](int value) {
      bar->setValue(value);
      return bar->grab().toImage();
    };
    const QImage centre = picture(SERVO_CENTER);
    const QImage high = picture(SERVO_MAX);
    const QImage low = picture(SERVO_MIN);
    const auto rowDiffers = [](const QImage& a, const QImage& b, int y) {
      for (int x = 0; x < a.width(); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) return true;
      }
      return false;
    };
    // Rows that the centred thumb leaves differ in both comparisons and drop out. With the thumb
    // at rows 40 to 59 centred, 17 to 36 high and 63 to 82 low, row 45 is in neither list, row 20
    // only in highRows and row 70 only in lowRows.
    QList<int> highRows;
    QList<int> lowRows;
    for (int y = 0; y < centre.height(); ++y) {
      const bool byHigh = rowDiffers(high, centre, y);
      const bool byLow = rowDiffers(low, centre, y);
      if (byHigh && !byLow) highRows << y;
      if (byLow && !byHigh) lowRows << y;
    }
    QVERIFY(!highRows.isEmpty() && !lowRows.isEmpty());
    // The lists rise with y, so in a bar 120 high, highRows must end above row 40 and lowRows
    // begin below row 80.
    QVERIFY2(highRows.last() < bar->height() / 3, "the thumb of the longest pulse is not drawn at the top");
    QVERIFY2(lowRows.first() > 2 * bar->height() / 3, "the thumb of the shortest pulse is not drawn at the bottom");

    // A click on the thumb as drawn grabs it; it does not page.
    for (const auto& [value, rows] : {std::pair{SERVO_MAX, highRows}, std::pair{SERVO_MIN, lowRows}}) {
      bar->setValue(value);
      Click(bar, QPoint(bar->width() / 2, (rows.first() + rows.last()) / 2));
      QCOMPARE(bar->value(), value);
    }
  }

  // The thumb stands out as the style draws it: lit from above, its light
  // edge at the top and its shadow at the bottom, not inside out.
  void thumbKeepsTheStylesLightAndShadow_data() {
    QTest::addColumn<QString>("styleName");
    QTest::newRow("Windows") << "Windows";
  }

  void thumbKeepsTheStylesLightAndShadow() {
    QFETCH(QString, styleName);
    // Declared before the window and so destroyed after it: setStyle takes no ownership, and the
    // style must outlive its use by the bar, also when a check returns early.
    std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    QVERIFY(style != nullptr);
    Window w;
    QVERIFY(w.showAndActivate());
    auto* bar = qobject_cast<ServoSlider*>(w.slider(1));
    bar->setStyle(style.get());
    const QImage picture = bar->grab().toImage();
    const QRect thumb = bar->visualRect(QStyle::SC_ScrollBarSlider);
    const int x = thumb.center().x();
    const int top = qGray(picture.pixel(x, thumb.top() + 1));
    const int bottom = qGray(picture.pixel(x, thumb.bottom() - 1));
    QVERIFY2(top > bottom, qPrintable(QStringLiteral("top %1, bottom %2").arg(top).arg(bottom)));
    bar->setStyle(nullptr);
  }

  void focusOnASliderIsVisible_data() {
    QTest::addColumn<QString>("styleName");
    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
  }

  void focusOnASliderIsVisible() {
    QFETCH(QString, styleName);
    std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    QVERIFY(style != nullptr);
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(2);
    bar->setStyle(style.get());
    const QImage unfocused = bar->grab().toImage();
    // Three Tabs lead from cmdReset past sliders 0 and 1 to slider 2; the unfocused picture has to
    // be taken before them.
    QTest::keyClick(w.get<QPushButton>("cmdReset"), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), bar);
    QVERIFY(bar->grab().toImage() != unfocused);
    bar->setStyle(nullptr);
  }

  // The arrow under the mouse is the one drawn lit or pressed, though the
  // bar underneath is upside down; the other arrow stays as it was, pixel
  // for pixel. The Windows style lights nothing on hover.
  void theArrowUnderTheMouseIsLit_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<bool>("press");
    QTest::addColumn<bool>("top");
    for (const char* styleName : {"Fusion", "Windows"}) {
      for (const bool press : {false, true}) {
        if (!press && QLatin1String(styleName) == QLatin1String("Windows")) {
          continue;
        }
        for (const bool top : {true, false}) {
          QTest::addRow("%s, %s the %s arrow", styleName, press ? "pressing" : "hovering", top ? "top" : "bottom")
              << styleName << press << top;
        }
      }
    }
  }

  void theArrowUnderTheMouseIsLit() {
    QFETCH(QString, styleName);
    QFETCH(bool, press);
    QFETCH(bool, top);
    std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    QVERIFY(style != nullptr);
    // The pointer stands off the window as it opens, and goes back there
    // before it closes.
    const QPoint away = MovePointerAway();
    Window w;
    QVERIFY(w.showAndActivate());
    QVERIFY(!w.form->frameGeometry().contains(away));
    const auto goAway = qScopeGuard([] { MovePointerAway(); });
    QScrollBar* bar = w.slider(2);
    bar->setStyle(style.get());
    QRect upper = Part(bar, QStyle::SC_ScrollBarSubLine);
    QRect lower = Part(bar, QStyle::SC_ScrollBarAddLine);
    if (upper.y() > lower.y()) {
      std::swap(upper, lower);
    }
    const QRect arrow = top ? upper : lower;
    const QRect other = top ? lower : upper;
    // Focused already, as a press leaves it, so that its ring is in both
    // pictures.
    bar->setFocus();
    const QImage rest = bar->grab().toImage();
    QTest::mouseMove(bar, arrow.center());
    if (press) {
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, arrow.center());
    }
    const QImage lit = bar->grab().toImage();
    if (press) {
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, arrow.center());
    }
    const qreal ratio = lit.devicePixelRatio();
    const auto changed = [&](const QRect& part) {
      const QRect pixels(part.topLeft() * ratio, part.size() * ratio);
      int count = 0;
      for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
          count += lit.pixel(x, y) != rest.pixel(x, y) ? 1 : 0;
        }
      }
      return count;
    };
    // At least a line's worth across the arrow, not a stray pixel or two.
    const int across = qRound(arrow.width() * ratio);
    QVERIFY2(changed(arrow) >= across, qPrintable(QStringLiteral("%1 pixels changed").arg(changed(arrow))));
    QCOMPARE(changed(other), 0);
    bar->setStyle(nullptr);
  }

  // A drag that ends over an arrow leaves it lit as hovering there does,
  // though no hover is tracked while the thumb is held.
  void aDragLeftOverAnArrowLightsItAsHovering() {
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(style != nullptr);
    const QPoint away = MovePointerAway();
    Window w;
    QVERIFY(w.showAndActivate());
    QVERIFY(!w.form->frameGeometry().contains(away));
    const auto goAway = qScopeGuard([] { MovePointerAway(); });
    auto* bar = static_cast<ServoSlider*>(w.slider(2));
    bar->setStyle(style.get());
    QRect lower = Part(bar, QStyle::SC_ScrollBarSubLine);
    if (const QRect other = Part(bar, QStyle::SC_ScrollBarAddLine); other.y() > lower.y()) {
      lower = other;
    }
    const QPoint start = bar->visualRect(QStyle::SC_ScrollBarSlider).center();
    QTest::mouseMove(bar, start);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    for (int y = start.y(); y < lower.center().y(); y += 3) {
      QTest::mouseMove(bar, QPoint(start.x(), y));
    }
    QTest::mouseMove(bar, lower.center());
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, lower.center());
    QCOMPARE(bar->value(), bar->minimum());
    const QImage released = bar->grab().toImage();
    // Into the track and back onto the arrow, the button up.
    QTest::mouseMove(bar, QPoint(start.x(), bar->height() / 3));
    QVERIFY(bar->grab().toImage() != released);
    QTest::mouseMove(bar, lower.center());
    QCOMPARE(bar->grab().toImage(), released);
    bar->setStyle(nullptr);
  }

  // Centring one servo without a mouse: the C key on a focused slider.
  void cKeyCentres() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(4);
    bar->setFocus();
    // Moves the slider off the centre first; otherwise the C key could do nothing and the test
    // would still pass.
    QTest::keyClick(bar, Qt::Key_PageUp);
    QCOMPARE(w.state().servoPos[4], SERVO_CENTER + 5);
    QTest::keyClick(bar, Qt::Key_C);
    QCOMPARE(bar->value(), SERVO_CENTER);
    // Spelled out with its leading space, so the readout's format is checked without relying on
    // PulseText.
    QCOMPARE(w.readout(4)->text(), QStringLiteral(" 1504"));
  }

  // A drag repaints the bar only where its thumb stood and stands: after
  // every step the window shows what a full repaint of it draws.
  void aDragShowsWhatAFullRepaintDraws() {
    Window w;
    QVERIFY(w.showAndActivate());
    auto* bar = static_cast<ServoSlider*>(w.slider(2));
    struct Paints : QObject {
      int count = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
      }
    } paints;
    bar->installEventFilter(&paints);
    QWidget* window = bar->window();
    const QPoint start = bar->visualRect(QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    // 3 pixels a step: more than the track gives one value.
    for (const int offset : {-3, -6, -9, -12, -15, -12, -9, -6, -3, 0, 3, 6, 9, 6, 3}) {
      const int value = bar->value();
      const int before = paints.count;
      QTest::mouseMove(bar, start + QPoint(0, offset));
      QVERIFY(bar->value() != value);
      QTRY_VERIFY(paints.count > before);
      QTRY_COMPARE(OnScreen(window), FullRepaint(window));
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 3));
  }

  // A drag repaints the dragged servo's readout, whose text changes, and
  // none of the other seven.
  void aDragRepaintsOneReadout() {
    Window w;
    QVERIFY(w.showAndActivate());
    struct Paints : QObject {
      std::map<QObject*, int> count;
      bool eventFilter(QObject* watched, QEvent* event) override {
        count[watched] += event->type() == QEvent::Paint ? 1 : 0;
        return false;
      }
    } paints;
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      w.readout(i)->installEventFilter(&paints);
    }
    auto* bar = static_cast<ServoSlider*>(w.slider(2));
    const QPoint start = bar->visualRect(QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    for (const int offset : {-3, -6, -9, -12}) {
      const QString text = w.readout(2)->text();
      const int before = paints.count[w.readout(2)];
      QTest::mouseMove(bar, start + QPoint(0, offset));
      QVERIFY(w.readout(2)->text() != text);
      QTRY_VERIFY(paints.count[w.readout(2)] > before);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, -12));
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      QCOMPARE(paints.count[w.readout(i)] > 0, i == 2);
    }
  }

  // Every row of each slider is painted, at any scaling: at 125 % the
  // Windows style's parts leave one out.
  void everyRowPainted() {
    Window w;
    QVERIFY(w.showAndActivate());
    const QImage window = w.slider(0)->window()->grab().toImage();
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      const QString black = FirstBlackRow(*w.slider(i), window);
      QVERIFY2(black.isEmpty(), qPrintable(black));
    }
  }
};

QTEST_MAIN(TestServoSlider)
#include "tst_servoslider.moc"
