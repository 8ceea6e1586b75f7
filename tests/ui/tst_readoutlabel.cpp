/*
 * Holds a ReadoutLabel to two promises: it paints the same pixels as a plain QLabel, and a new
 * text causes no layout work in its parent. The pixel test is driven by a table of rows; each
 * dresses both widgets through the same helper, renders them off screen and compares the whole
 * images. The readout is first made to paint other texts, so whatever it keeps between paints is
 * put to the test as well. The second test works in the real window, driving a slider by keyboard
 * and counting the layout requests that reach the readout's parent.
 */
#include "TestWindow.h"

#include "ui/ReadoutLabel.h"

#include <QtTest>
#include <QtWidgets>

using namespace quintrel;

namespace {

enum class Colours { Desktop, HighContrast, Amber };

// Starts from the application's palette, so Desktop leaves it as it is and the other two replace
// just the background and text colours, for the disabled state too.
QPalette PaletteFor(Colours colours) {
  QPalette palette = QApplication::palette();
  switch (colours) {
    case Colours::Desktop: break;
    case Colours::HighContrast:
      palette.setColor(QPalette::Window, Qt::black);
      palette.setColor(QPalette::WindowText, Qt::white);
      break;
    case Colours::Amber:
      palette.setColor(QPalette::Window, QColor(0x20, 0x10, 0x00));
      palette.setColor(QPalette::WindowText, QColor(0xff, 0xb0, 0x00));
      break;
  }
  return palette;
}

struct Look {
  QFont font;
  QPalette palette;
  Qt::Alignment alignment;
  QSize size;
  bool enabled = true;
};

// Takes the QLabel base, so the readout and the reference label go through the very same calls.
void Dress(QLabel& label, const Look& look, const QString& text) {
  label.setFont(look.font);
  label.setPalette(look.palette);
  label.setAlignment(look.alignment);
  label.resize(look.size);
  label.setEnabled(look.enabled);
  label.setText(text);
}

// The image is sized in device pixels: a 33 x 17 label at 1.25 gives 41 x 21. The ratio has to be
// set before rendering, so that the label paints in its own logical coordinates. The fill matters
// because a new QImage holds undefined pixels, which could differ between two renderings.
QImage Rendered(QLabel& label, qreal scale) {
  QImage image(label.size() * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  label.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  return image;
}

// Compares each pixel with the top left one; an empty image counts as uniform.
bool Uniform(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != image.pixel(0, 0)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

class TestReadoutLabel : public QObject {
  Q_OBJECT

private slots:
  // A readout shows the pixels a QLabel dressed the same way shows, also
  // after it has shown another text or font (what it keeps between paints).
  void samePixelsAsALabel_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("before");  // shown first, in the font before
    QTest::addColumn<QString>("family");      // empty: the desktop's
    QTest::addColumn<qreal>("points");        // 0: the desktop's
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("fontBefore");
    QTest::addColumn<Colours>("colours");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("enabled");
    const int readout = Qt::AlignRight | Qt::AlignTop;
    const int centred = Qt::AlignCenter;
    const int bottomLeft = Qt::AlignLeft | Qt::AlignBottom;
    const QSize room(33, 17);
    const QString desktop;
    // Forty texts, 1000 to 1390 in tens, none of them the 1504 that is shown afterwards.
    QStringList forty;
    for (int us = 1000; us < 1400; us += 10) {
      forty << QStringLiteral(" %1").arg(us);
    }
    // Values must be streamed in the order the columns were added; the typed parameters keep the
    // rows to it.
    const auto row = [](const char* name, const QString& text, const QStringList& before, const QString& family,
                        qreal points, bool bold, const QString& fontBefore, Colours colours, int alignment, QSize size,
                        qreal scale, bool enabled) {
      QTest::newRow(name) << text << before << family << points << bold << fontBefore << colours << alignment << size
                          << scale << enabled;
    };
    row("readout", " 1504", {}, desktop, 0, false, {}, Colours::Desktop, readout, room, 1, true);
    row("after another value", " 1074", {" 2002"}, desktop, 0, false, {}, Colours::Desktop, readout, room, 1, true);
    row("back to the first", " 1504", {" 1504"}, desktop, 0, false, {}, Colours::Desktop, readout, room, 1, true);
    row("after forty other values", " 1504", forty, desktop, 0, false, {}, Colours::Desktop, readout, room, 1, true);
    // Same text, other family: a rendering kept by text alone would show the old glyphs here.
    row("after another font", " 1504", {" 1504"}, "DejaVu Serif", 11, false, "Noto Sans", Colours::Desktop, readout,
        QSize(40, 20), 1, true);
    row("high contrast", " 2002", {}, desktop, 0, false, {}, Colours::HighContrast, readout, room, 1, true);
    row("amber, bold", " 1562", {}, "Liberation Sans", 10, true, {}, Colours::Amber, readout, QSize(40, 20), 1, true);
    row("serif, centred", " 999", {}, "DejaVu Serif", 13, false, {}, Colours::Desktop, centred, QSize(57, 31), 1, true);
    row("bottom left", "-1504", {}, "Noto Sans", 9, false, {}, Colours::Desktop, bottomLeft, QSize(45, 30), 1, true);
    // Too large a font for 33 x 17, so the text has to be cut off just where QLabel cuts it.
    row("wider than its room", " 1504", {}, "DejaVu Sans", 16, true, {}, Colours::Desktop, readout, room, 1, true);
    row("at 125 %", " 1504", {" 1074"}, desktop, 0, false, {}, Colours::Desktop, readout, room, 1.25, true);
    row("at 200 %, centred", " 2002", {}, "Noto Sans", 10, false, {}, Colours::HighContrast, centred, QSize(41, 21), 2,
        true);
    row("disabled", " 1504", {}, desktop, 0, false, {}, Colours::Desktop, readout, room, 1, false);
  }

  void samePixelsAsALabel() {
    QFETCH(QString, text);
    QFETCH(QStringList, before);
    QFETCH(QString, family);
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    QFETCH(QString, fontBefore);
    QFETCH(Colours, colours);
    QFETCH(int, alignment);
    QFETCH(QSize, size);
    QFETCH(qreal, scale);
    QFETCH(bool, enabled);
    // An empty family or 0 points leaves that part of the desktop's font in place.
    QFont font = QApplication::font();
    if (!family.isEmpty()) {
      font.setFamily(family);
    }
    if (points > 0) {
      font.setPointSizeF(points);
    }
    font.setBold(bold);
    const Look look{font, PaletteFor(colours), Qt::Alignment(alignment), size, enabled};

    ReadoutLabel readout;
    for (const QString& shown : before) {
      Look first = look;
      if (!fontBefore.isEmpty()) {
        first.font.setFamily(fontBefore);
      }
      Dress(readout, first, shown);
      // The image is dropped; the call is there to make the readout paint.
      Rendered(readout, scale);
    }
    Dress(readout, look, text);
    QLabel label;
    Dress(label, look, text);
    const QImage expected = Rendered(label, scale);
    // Something was drawn, or the comparison would say nothing.
    QVERIFY(!Uniform(expected));
    QCOMPARE(Rendered(readout, scale), expected);
  }

  // A readout's new text repaints it and asks nothing of the widget that
  // holds the readouts.
  void aNewValueAsksNoRelayout() {
    Window w;
    QVERIFY(w.showAndActivate());
    struct Requests : QObject {
      int count = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        // False lets the event go on to the widget, so counting changes nothing.
        return false;
      }
    } requests;
    QWidget* client = w.readout(2)->parentWidget();
    // Delivers what showing the window left queued, before the filter could count it.
    QCoreApplication::sendPostedEvents();
    client->installEventFilter(&requests);
    // Three steps up from the centre, 154 to 157; a step is a little under 10, hence 1514, 1523,
    // 1533.
    for (const char* text : {" 1514", " 1523", " 1533"}) {
      QTest::keyClick(w.slider(2), Qt::Key_Up);
      QCOMPARE(w.readout(2)->text(), QLatin1String(text));
      // Layout requests are posted, not sent, so they must be delivered here to be counted.
      QCoreApplication::sendPostedEvents();
    }
    QCOMPARE(requests.count, 0);
  }
};

QTEST_MAIN(TestReadoutLabel)
#include "tst_readoutlabel.moc"
