#include "Luminance.h"
#include "TestWindow.h"

#include "ui/Contrast.h"
#include "ui/ServoSlider.h"
#include "ui/frmPoses.h"

#include <QtTest>
#include <QtWidgets>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace quintrel;

namespace {

enum class Desktop { Light, Dark, HighContrast, HighContrastLitBevel };

// A dark desktop as people run one: dark surfaces, light text and a light
// selection colour that white text stands on poorly.
QPalette DarkPalette() {
  const QColor window(0x2a, 0x2e, 0x32);
  const QColor button(0x31, 0x36, 0x3b);
  const QColor text(0xfc, 0xfc, 0xfc);
  QPalette palette(text, button, button.lighter(140), button.darker(160), button.darker(120), text, Qt::white,
                   QColor(0x1b, 0x1e, 0x20), window);
  palette.setColor(QPalette::Midlight, button.lighter(120));
  palette.setColor(QPalette::Shadow, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
  palette.setColor(QPalette::HighlightedText, text);
  return palette;
}

// A high-contrast desktop theme: black window and buttons, white text, a
// yellow selection; the shades a style bevels with all come out black.
QPalette HighContrastPalette() {
  QPalette palette(Qt::black, Qt::black);
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
    palette.setColor(role, Qt::white);
  for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Light, QPalette::Midlight, QPalette::Mid,
                                         QPalette::Dark, QPalette::Shadow, QPalette::AlternateBase})
    palette.setColor(role, Qt::black);
  palette.setColor(QPalette::Highlight, Qt::yellow);
  palette.setColor(QPalette::HighlightedText, Qt::black);
  return palette;
}

// The same with the bevel's light side white, as a desktop's high-contrast
// theme may give it: a ring as light as the yellow selection vanishes on it.
QPalette HighContrastLitBevelPalette() {
  QPalette palette = HighContrastPalette();
  palette.setColor(QPalette::Light, Qt::white);
  return palette;
}

bool IsHighContrast(Desktop desktop) {
  return desktop == Desktop::HighContrast || desktop == Desktop::HighContrastLitBevel;
}

// The whole application in one style and palette, as a desktop runs it, with
// a font of the test's choosing; the old ones come back afterwards.
class Looks {
public:
  Looks(const QString& styleName, Desktop desktop)
      : oldStyle_(QApplication::style()->name()), oldPalette_(QApplication::palette()), oldFont_(QApplication::font()) {
    QStyle* style = QStyleFactory::create(styleName);
    if (style == nullptr) {
      return;
    }
    QApplication::setStyle(style);
    QApplication::setPalette(desktop == Desktop::Light          ? style->standardPalette()
                             : desktop == Desktop::Dark         ? DarkPalette()
                             : desktop == Desktop::HighContrast ? HighContrastPalette()
                                                                : HighContrastLitBevelPalette());
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    ok_ = true;
  }
  ~Looks() {
    QApplication::setStyle(oldStyle_);
    QApplication::setPalette(oldPalette_);
    QApplication::setFont(oldFont_);
  }
  bool ok() const { return ok_; }

private:
  const QString oldStyle_;
  const QPalette oldPalette_;
  const QFont oldFont_;
  bool ok_ = false;
};

// The row's look for the rest of the test, or the row skipped where this
// platform has no such style: a macro, as QFETCH and QSKIP must stand in the
// test itself.
#define TAKE_THE_ROWS_LOOK()       \
  QFETCH(QString, styleName);      \
  QFETCH(Desktop, desktop);        \
  Looks looks(styleName, desktop); \
  if (!looks.ok()) QSKIP(qPrintable(styleName + " is not a style of this platform"))

QImage Picture(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Device pixels in a line of the given width in pixels at 96 DPI.
int DevicePixels(const QWidget* widget, const QImage& image, int pixels) {
  return std::max(1, qRound(pixels * widget->logicalDpiX() / 96.0 * image.devicePixelRatio()));
}

// The contrast at least `count` pixels reach between two pictures of one
// widget, each pixel compared with the pixel at the same place.
double ContrastReachedBy(const QImage& a, const QImage& b, qsizetype count) {
  std::vector<double> ratios;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      ratios.push_back(Contrast(a.pixel(x, y), b.pixel(x, y)));
    }
  }
  if (count <= 0 || count > qsizetype(ratios.size())) {
    return 1;
  }
  std::nth_element(ratios.begin(), ratios.begin() + (count - 1), ratios.end(), std::greater<>());
  return ratios[count - 1];
}

// How many pixels a ring of this thickness just inside the picture's edge
// covers: a cue as large as that is as large as a low-vision user needs.
qsizetype RingArea(QSize size, int thickness) {
  return qsizetype(size.width()) * size.height() -
         qsizetype(std::max(0, size.width() - 2 * thickness)) * std::max(0, size.height() - 2 * thickness);
}

// The face of a push button as the eye sees it from a little way off: the
// mean light of its inside, caption and frame left out; a dither averages.
struct Face {
  double luminance = 0;
  QList<QPoint> ink;  // where the caption is drawn
};

Face FaceOf(QPushButton* button) {
  const QImage withCaption = Picture(button);
  const QString caption = button->text();
  button->setText(QString());
  const QImage withoutCaption = Picture(button);
  button->setText(caption);

  Face face;
  const int frame = DevicePixels(button, withCaption, 4);
  const QRect inside = withCaption.rect().adjusted(frame, frame, -frame, -frame);
  for (int y = 0; y < withCaption.height(); ++y) {
    for (int x = 0; x < withCaption.width(); ++x) {
      if (withCaption.pixel(x, y) != withoutCaption.pixel(x, y)) {
        face.ink << QPoint(x, y);
      }
    }
  }
  // Pixels next to the caption carry its antialiasing: neither face nor ink.
  const auto nearInk = [&](int x, int y) {
    return std::any_of(face.ink.begin(), face.ink.end(),
                       [&](QPoint p) { return std::abs(p.x() - x) <= 1 && std::abs(p.y() - y) <= 1; });
  };
  double red = 0;
  double green = 0;
  double blue = 0;
  int count = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (nearInk(x, y)) {
        continue;
      }
      const QRgb pixel = withoutCaption.pixel(x, y);
      red += LinearChannel(qRed(pixel));
      green += LinearChannel(qGreen(pixel));
      blue += LinearChannel(qBlue(pixel));
      ++count;
    }
  }
  face.luminance = count > 0 ? Luminance(red / count, green / count, blue / count) : 0;
  return face;
}

// The caption's colour against the face, as the colour of text is judged:
// where its strokes are fully inked, not at their antialiased edges, which
// every font engine draws differently. A few pixels, so a stray one cannot
// pass for a caption.
double CaptionContrast(QPushButton* button, const Face& face) {
  constexpr qsizetype INKED = 3;
  const QImage picture = Picture(button);
  std::vector<double> ratios;
  for (const QPoint& p : face.ink) {
    ratios.push_back(ContrastOfLuminances(Luminance(picture.pixel(p)), face.luminance));
  }
  if (qsizetype(ratios.size()) < INKED) {
    return 1;
  }
  std::nth_element(ratios.begin(), ratios.begin() + (INKED - 1), ratios.end(), std::greater<>());
  return ratios[INKED - 1];
}

// Tab from wherever the focus is until it reaches the widget, as a keyboard
// user gets there.
bool TabTo(QWidget* target) {
  for (int step = 0; step < 20 && QApplication::focusWidget() != target; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  return QApplication::focusWidget() == target;
}

QString RowName(const QString& styleName, Desktop desktop, const char* what) {
  const char* names[] = {"light", "dark", "high contrast", "high contrast, white bevel light"};
  return QStringLiteral("%1, %2, %3").arg(styleName, QLatin1String(names[int(desktop)]), what);
}

// The styles a desktop of each platform runs the panel with, in the palettes
// they take. windowsvista draws the system's own light controls whatever the
// palette says (with a dark one even a released caption vanishes), and Qt
// gives it the system's light palette, so it is seen in that alone.
struct Look {
  QString styleName;
  Desktop desktop;
};
const QList<Look> LOOKS{{QStringLiteral("Fusion"), Desktop::Light},
                        {QStringLiteral("Fusion"), Desktop::Dark},
                        {QStringLiteral("Windows"), Desktop::Light},
                        {QStringLiteral("Windows"), Desktop::Dark},
                        {QStringLiteral("windowsvista"), Desktop::Light},
                        {QStringLiteral("Fusion"), Desktop::HighContrast},
                        {QStringLiteral("Windows"), Desktop::HighContrast},
                        {QStringLiteral("Fusion"), Desktop::HighContrastLitBevel},
                        {QStringLiteral("Windows"), Desktop::HighContrastLitBevel}};

// The mean luminance of a part of a picture, as the eye sees it from a
// little way off.
double MeanLuminance(const QImage& image, const QRect& part) {
  double red = 0;
  double green = 0;
  double blue = 0;
  int count = 0;
  for (int y = part.top(); y <= part.bottom(); ++y) {
    for (int x = part.left(); x <= part.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      red += LinearChannel(qRed(pixel));
      green += LinearChannel(qGreen(pixel));
      blue += LinearChannel(qBlue(pixel));
      ++count;
    }
  }
  return count > 0 ? Luminance(red / count, green / count, blue / count) : 0;
}

// In device pixels of the picture: the middle third of a slider part's
// width, a few pixels in from its ends.
QRect MiddleOf(const QImage& image, const ServoSlider* slider, QStyle::SubControl part) {
  const qreal scale = image.devicePixelRatio();
  const QRect plain = slider->visualRect(part);
  const QRect device(qRound(plain.x() * scale), qRound(plain.y() * scale), qRound(plain.width() * scale),
                     qRound(plain.height() * scale));
  const int inset = DevicePixels(slider, image, 3);
  return QRect(device.x() + device.width() / 3, device.y() + inset, std::max(1, device.width() / 3),
               device.height() - 2 * inset);
}

// The window's own colour, where nothing stands: the client's top-left corner.
double WindowLuminance(QWidget* form) {
  const QImage client = Picture(form->findChild<QWidget*>(QStringLiteral("client")));
  return Luminance(client.pixel(1, 1));
}

}  // namespace

Q_DECLARE_METATYPE(Desktop)

class TestContrast : public QObject {
  Q_OBJECT

private slots:
  // The keyboard focus changes a control's picture by at least 3 : 1, over
  // at least as many pixels as a two-pixel ring around the control covers:
  // sliders, outputs released and pressed, and the push buttons alike.
  void focusStandsOut_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("pressed");
    for (const auto& [style, desktop] : LOOKS) {
      QTest::newRow(qPrintable(RowName(style, desktop, "slider"))) << style << desktop << "fScrServo(2)" << false;
      QTest::newRow(qPrintable(RowName(style, desktop, "toggle"))) << style << desktop << "chkCtrlBit(2)" << false;
      QTest::newRow(qPrintable(RowName(style, desktop, "pressed toggle")))
          << style << desktop << "chkCtrlBit(2)" << true;
      QTest::newRow(qPrintable(RowName(style, desktop, "push button"))) << style << desktop << "cmdStore" << false;
    }
  }

  void focusStandsOut() {
    QFETCH(QString, control);
    QFETCH(bool, pressed);
    TAKE_THE_ROWS_LOOK();
    Window w;
    QVERIFY(w.showAndActivate());
    auto* widget = w.get<QWidget>(control);
    if (pressed) {
      QVERIFY(TabTo(widget));
      QTest::keyClick(widget, Qt::Key_Space);
      QVERIFY(qobject_cast<QPushButton*>(widget)->isChecked());
      QVERIFY(TabTo(w.get<QWidget>("cmdReset")));
    }
    QVERIFY(!widget->hasFocus());
    const QImage unfocused = Picture(widget);
    QVERIFY(TabTo(widget));
    const QImage focused = Picture(widget);
    const qsizetype ring = RingArea(focused.size(), DevicePixels(widget, focused, 2));
    const double ratio = ContrastReachedBy(unfocused, focused, ring);
    qInfo("focus cue %.2f : 1 over a ring's worth of pixels, %.2f : 1 at most", ratio,
          ContrastReachedBy(unfocused, focused, 1));
    QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));
  }

  // The thumb's place is the slider's state: it stands at least 3 : 1 from
  // the track above and below it and from the window.
  void thumbStandsOut_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<bool>("focused");
    for (const auto& [style, desktop] : LOOKS) {
      QTest::newRow(qPrintable(RowName(style, desktop, "thumb"))) << style << desktop << false;
      QTest::newRow(qPrintable(RowName(style, desktop, "focused thumb"))) << style << desktop << true;
    }
  }

  void thumbStandsOut() {
    QFETCH(bool, focused);
    TAKE_THE_ROWS_LOOK();
    Window w;
    QVERIFY(w.showAndActivate());
    auto* slider = w.get<ServoSlider>("fScrServo(2)");
    // Off centre, so there is track on both sides of the thumb.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, slider->visualRect(QStyle::SC_ScrollBarSubLine).center());
    QCOMPARE(slider->value(), 153);
    if (focused) {
      QVERIFY(TabTo(slider));
    }
    const QImage picture = Picture(slider);
    const double thumb = MeanLuminance(picture, MiddleOf(picture, slider, QStyle::SC_ScrollBarSlider));
    const double window = WindowLuminance(w.form.get());
    for (const QStyle::SubControl track : {QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarSubPage}) {
      const double ratio = ContrastOfLuminances(thumb, MeanLuminance(picture, MiddleOf(picture, slider, track)));
      qInfo("thumb %.2f : 1 against the track", ratio);
      QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));
    }
    const double ratio = ContrastOfLuminances(thumb, window);
    qInfo("thumb %.2f : 1 against the window", ratio);
    QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));
  }

  // The focus ring goes round the thumb, never over it: no pixel of the
  // thumb that stands out from the track changes with the focus.
  void focusRingLeavesTheThumb_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<Desktop>("desktop");
    for (const auto& [style, desktop] : LOOKS) {
      QTest::newRow(qPrintable(RowName(style, desktop, "thumb"))) << style << desktop;
    }
  }

  void focusRingLeavesTheThumb() {
    TAKE_THE_ROWS_LOOK();
    Window w;
    QVERIFY(w.showAndActivate());
    auto* slider = w.get<ServoSlider>("fScrServo(2)");
    const QImage unfocused = Picture(slider);
    QVERIFY(TabTo(slider));
    const QImage focused = Picture(slider);
    const double track = MeanLuminance(unfocused, MiddleOf(unfocused, slider, QStyle::SC_ScrollBarAddPage));
    const qreal scale = unfocused.devicePixelRatio();
    const QRect thumb = slider->visualRect(QStyle::SC_ScrollBarSlider);
    int covered = 0;
    for (int y = qRound(thumb.top() * scale); y < qRound((thumb.bottom() + 1) * scale); ++y) {
      for (int x = 0; x < unfocused.width(); ++x) {
        const QRgb pixel = unfocused.pixel(x, y);
        if (ContrastOfLuminances(Luminance(pixel), track) >= 3 && focused.pixel(x, y) != pixel) {
          ++covered;
        }
      }
    }
    QCOMPARE(covered, 0);
  }

  // The focus ring is 3 pixels thick at 96 DPI and grows with the DPI: 6
  // device pixels at 192 DPI, on every side of a slider, an output and a
  // push button.
  void focusRingGrowsWithTheDpi_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("slider") << "fScrServo(2)";
    QTest::newRow("toggle") << "chkCtrlBit(2)";
    QTest::newRow("push button") << "cmdStore";
  }

  void focusRingGrowsWithTheDpi() {
    QFETCH(QString, control);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen->logicalDotsPerInch() * screen->devicePixelRatio();
    const QMap<qreal, int> ringAt{{96, 3}, {192, 6}};
    if (!ringAt.contains(dpi)) {
      QSKIP(qPrintable(QStringLiteral("a screen of %1 DPI").arg(dpi)));
    }
    Looks looks(QStringLiteral("Fusion"), Desktop::Light);
    QVERIFY(looks.ok());
    Window w;
    QVERIFY(w.showAndActivate());
    auto* widget = w.get<QWidget>(control);
    const QImage unfocused = Picture(widget);
    QVERIFY(TabTo(widget));
    const QImage focused = Picture(widget);
    QCOMPARE(focused.size(), unfocused.size());
    // From each edge's middle inwards: the run of the ring's colour.
    const QPoint middle(focused.width() / 2, focused.height() / 2);
    const QList<std::pair<QPoint, QPoint>> edges{{QPoint(0, middle.y()), QPoint(1, 0)},
                                                 {QPoint(focused.width() - 1, middle.y()), QPoint(-1, 0)},
                                                 {QPoint(middle.x(), 0), QPoint(0, 1)},
                                                 {QPoint(middle.x(), focused.height() - 1), QPoint(0, -1)}};
    for (const auto& [edge, inwards] : edges) {
      const QRgb ring = focused.pixel(edge);
      QVERIFY2(ring != unfocused.pixel(edge), "no ring at the edge");
      int width = 0;
      for (QPoint p = edge; focused.rect().contains(p) && focused.pixel(p) == ring; p += inwards) {
        ++width;
      }
      QCOMPARE(width, ringAt[dpi]);
    }
  }

  // Under high contrast every control's edge stands at least 3 : 1 from the
  // window all round, a line of a pixel at 96 DPI within its outer two, and
  // so does a slider's track on both sides of the thumb.
  void edgesStandOutInHighContrast_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("pressed");
    for (const auto& [style, desktop] : LOOKS) {
      if (!IsHighContrast(desktop)) {
        continue;
      }
      QTest::newRow(qPrintable(RowName(style, desktop, "slider"))) << style << desktop << "fScrServo(2)" << false;
      QTest::newRow(qPrintable(RowName(style, desktop, "toggle"))) << style << desktop << "chkCtrlBit(2)" << false;
      QTest::newRow(qPrintable(RowName(style, desktop, "pressed toggle")))
          << style << desktop << "chkCtrlBit(2)" << true;
      QTest::newRow(qPrintable(RowName(style, desktop, "push button"))) << style << desktop << "cmdStore" << false;
    }
  }

  void edgesStandOutInHighContrast() {
    QFETCH(QString, control);
    QFETCH(bool, pressed);
    TAKE_THE_ROWS_LOOK();
    Window w;
    QVERIFY(w.showAndActivate());
    auto* widget = w.get<QWidget>(control);
    if (pressed) {
      QVERIFY(TabTo(widget));
      QTest::keyClick(widget, Qt::Key_Space);
      QVERIFY(qobject_cast<QPushButton*>(widget)->isChecked());
    }
    QVERIFY(TabTo(w.get<QWidget>("cmdReset")));
    QVERIFY(widget != w.get<QWidget>("cmdReset"));
    const QImage picture = Picture(widget);
    const double window = WindowLuminance(w.form.get());
    const int band = DevicePixels(widget, picture, 2);
    const QRect inner = picture.rect().adjusted(band, band, -band, -band);
    std::vector<double> ratios;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (!inner.contains(x, y)) {
          ratios.push_back(ContrastOfLuminances(Luminance(picture.pixel(x, y)), window));
        }
      }
    }
    const qsizetype line = RingArea(picture.size(), DevicePixels(widget, picture, 1));
    std::nth_element(ratios.begin(), ratios.begin() + (line - 1), ratios.end(), std::greater<>());
    qInfo("edge %.2f : 1 against the window over a line's worth of pixels", ratios[std::size_t(line - 1)]);
    QVERIFY2(ratios[std::size_t(line - 1)] >= 3, qPrintable(QString::number(ratios[std::size_t(line - 1)])));
    if (auto* slider = qobject_cast<ServoSlider*>(widget)) {
      for (const QStyle::SubControl track : {QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarSubPage}) {
        const double ratio = ContrastOfLuminances(MeanLuminance(picture, MiddleOf(picture, slider, track)), window);
        qInfo("track %.2f : 1 against the window", ratio);
        QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));
      }
    }
  }

  // A port item reached from the keyboard is highlighted, disabled or not:
  // its picture changes by at least 3 : 1 over a two-pixel ring's worth.
  void reachedPortItemsAreHighlighted_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<bool>("enabled");
    for (const auto& [style, desktop] : LOOKS) {
      QTest::newRow(qPrintable(RowName(style, desktop, "enabled item"))) << style << desktop << true;
      QTest::newRow(qPrintable(RowName(style, desktop, "disabled item"))) << style << desktop << false;
    }
  }

  void reachedPortItemsAreHighlighted() {
    QFETCH(bool, enabled);
    TAKE_THE_ROWS_LOOK();
    // No port can be opened: the items the keys stop on are disabled,
    // Connect is not.
    Window w({Behind::Nothing, Behind::Nothing, Behind::Nothing, Behind::Nothing});
    QVERIFY(w.showAndActivate());
    auto* menu = w.get<QMenu>("mnuPort");
    QTest::keyClick(w.form.get(), Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), w.portItem(2));
    const QImage onCom2 = Picture(menu);
    QAction* connect = w.action("mnuPortConnect");
    for (int step = 0; step < 3; ++step) {
      QTest::keyClick(menu, Qt::Key_Down);
    }
    QCOMPARE(menu->activeAction(), connect);
    const QImage onConnect = Picture(menu);
    QAction* item = enabled ? connect : w.portItem(2);
    QCOMPARE(item->isEnabled(), enabled);
    const qreal scale = onCom2.devicePixelRatio();
    const QRect place = menu->actionGeometry(item);
    const QRect device(qRound(place.x() * scale), qRound(place.y() * scale), qRound(place.width() * scale),
                       qRound(place.height() * scale));
    const QImage highlighted = (enabled ? onConnect : onCom2).copy(device);
    const QImage plain = (enabled ? onCom2 : onConnect).copy(device);
    const double ratio =
        ContrastReachedBy(plain, highlighted, RingArea(device.size(), DevicePixels(menu, highlighted, 2)));
    qInfo("highlight %.2f : 1 over a ring's worth of pixels", ratio);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));
  }

  // In the Poses window too, the focus changes the list's and a button's
  // picture by at least 3 : 1 over a ring's worth of pixels.
  void posesFocusStandsOut_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("other");  // where the focus is first
    for (const auto& [style, desktop] : LOOKS) {
      QTest::newRow(qPrintable(RowName(style, desktop, "pose list"))) << style << desktop << "lstPoses"
                                                                      << "cmdAdd";
      QTest::newRow(qPrintable(RowName(style, desktop, "pose button"))) << style << desktop << "cmdAdd"
                                                                        << "lstPoses";
    }
  }

  void posesFocusStandsOut() {
    QFETCH(QString, control);
    QFETCH(QString, other);
    TAKE_THE_ROWS_LOOK();
    Window w;
    QVERIFY(w.showAndActivate());
    QVERIFY(w.menuKeys(Qt::Key_M, "mnuMotion", Qt::Key_O));
    auto* poses = w.get<frmPoses>("frmPoses");
    QApplication::setActiveWindow(poses);
    QVERIFY(QTest::qWaitForWindowActive(poses));
    auto* widget = poses->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QVERIFY(TabTo(poses->findChild<QWidget*>(other)));
    const QImage unfocused = Picture(widget);
    QVERIFY(TabTo(widget));
    const QImage focused = Picture(widget);
    const qsizetype ring = RingArea(focused.size(), DevicePixels(widget, focused, 2));
    const double ratio = ContrastReachedBy(unfocused, focused, ring);
    qInfo("focus cue %.2f : 1 over a ring's worth of pixels", ratio);
    QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));
  }

  // A pressed output's face stands at least 3 : 1 from a released one's, and
  // its caption at least 4.5 : 1 from its face.
  void aPressedOutputStandsOut_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<Desktop>("desktop");
    for (const auto& [style, desktop] : LOOKS) {
      QTest::newRow(qPrintable(RowName(style, desktop, "pressed output"))) << style << desktop;
    }
  }

  void aPressedOutputStandsOut() {
    TAKE_THE_ROWS_LOOK();
    Window w;
    QVERIFY(w.showAndActivate());
    for (int i : {0, 5}) {
      auto* toggle = w.get<QPushButton>(QStringLiteral("chkCtrlBit(%1)").arg(i));
      const Face released = FaceOf(toggle);
      const double releasedCaption = CaptionContrast(toggle, released);
      // Pressed from the keyboard: a mouse left over it would light it up.
      QVERIFY(TabTo(toggle));
      QTest::keyClick(toggle, Qt::Key_Space);
      QVERIFY(toggle->isChecked());
      // Seen without the focus, which has a cue of its own.
      QVERIFY(TabTo(w.get<QWidget>("cmdReset")));
      const Face pressed = FaceOf(toggle);
      const double face = ContrastOfLuminances(pressed.luminance, released.luminance);
      const double caption = CaptionContrast(toggle, pressed);
      qInfo(
          "output %d: face %.2f : 1 against released, caption %.2f : 1 "
          "(released %.2f : 1)",
          i + 1, face, caption, releasedCaption);
      QVERIFY2(face >= 3, qPrintable(QString::number(face)));
      QVERIFY2(caption >= 4.5, qPrintable(QString::number(caption)));
    }
  }

  // The ring covers each pixel of its band once, as a fill clipped to a
  // ring-shaped region does, at any scaling: a translucent colour shows a
  // pixel covered twice, and a fractional scaling one left out.
  void focusRingCoversItsBandOnce_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("width");
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
      for (const int width : {1, 3, 7}) {
        QTest::addRow("%g x, %d px", scale, width) << scale << width;
      }
    }
  }

  void focusRingCoversItsBandOnce() {
    QFETCH(qreal, scale);
    QFETCH(int, width);
    QPalette palette(Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0, 90, 200, 128));
    const QColor ring = FocusColour(palette);
    QVERIFY(ring.alpha() < 255);
    const QRect outer(3, 2, 27, 190);
    const auto painted = [&](const std::function<void(QPainter&)>& paint) {
      QImage image(QSize(40, 200) * scale, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(scale);
      image.fill(QColor(200, 200, 200));
      QPainter painter(&image);
      paint(painter);
      return image;
    };
    const QImage bands = painted([&](QPainter& painter) { PaintFocusRing(painter, outer, palette, width); });
    const QImage clipped = painted([&](QPainter& painter) {
      painter.setClipRegion(QRegion(outer).subtracted(QRegion(outer.adjusted(width, width, -width, -width))));
      painter.fillRect(outer, ring);
    });
    QCOMPARE(bands, clipped);
  }

  // A drag to either end and back repaints only strips of the bar, without
  // the arrows they do not reach: after every step the window shows what a
  // full repaint draws, in every look.
  void aDragToEitherEndShowsWhatAFullRepaintDraws_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<int>("towards");
    for (const auto& [style, desktop] : LOOKS) {
      QTest::newRow(qPrintable(RowName(style, desktop, "to the top"))) << style << desktop << -1;
      QTest::newRow(qPrintable(RowName(style, desktop, "to the bottom"))) << style << desktop << 1;
    }
  }

  void aDragToEitherEndShowsWhatAFullRepaintDraws() {
    QFETCH(int, towards);
    TAKE_THE_ROWS_LOOK();
    Window w;
    QVERIFY(w.showAndActivate());
    auto* bar = static_cast<ServoSlider*>(w.slider(2));
    QWidget* window = bar->window();
    const QPoint start = bar->visualRect(QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    const int end = towards < 0 ? bar->maximum() : bar->minimum();
    // 3 pixels a step until the thumb stands at the end and the pointer
    // beyond it, over the arrow, and back.
    QList<int> offsets;
    for (int offset = 0; std::abs(offset) < bar->height() / 2; offset += 3 * towards) {
      offsets << offset;
    }
    for (int back = 1; back <= 10; ++back) {
      offsets << offsets.last() - 3 * towards;
    }
    bool reached = false;
    for (const int offset : offsets) {
      QTest::mouseMove(bar, start + QPoint(0, offset));
      reached = reached || bar->value() == end;
      QTRY_COMPARE(OnScreen(window), FullRepaint(window));
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, offsets.last()));
    QVERIFY(reached);
    QVERIFY(bar->value() != end);
  }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
