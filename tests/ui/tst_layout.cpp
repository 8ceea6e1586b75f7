#include "AppFont.h"
#include "TestWindow.h"

#include "ui/Layout.h"

#include <QtTest>
#include <QtWidgets>

using namespace quintrel;

namespace {

// The laid-out sizes hold their texts in DejaVu Sans at 9 points; pixels are
// checked in it, whatever the desktop's font (install-deps.sh installs it).
QFont LaidOutFont() { return QFont(QStringLiteral("DejaVu Sans"), 9); }

}  // namespace

class TestLayout : public QObject {
  Q_OBJECT

private slots:
  void geometryFollowsTheLayoutAt96Dpi() {
    const AppFont font(LaidOutFont());
    QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));
    Window w;
    QVERIFY(w.showAndActivate());
    QCOMPARE(w.form->logicalDpiX(), 96);
    QCOMPARE(w.form->logicalDpiY(), 96);
    QWidget* client = w.form->centralWidget();
    QCOMPARE(client->size(), QSize(337, 417));
    QCOMPARE(client->y(), w.form->menuBar()->height());
    QCOMPARE(w.form->minimumSize(), w.form->maximumSize());
    const Qt::WindowFlags flags = w.form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    // The layout table at 15 twips a pixel.
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      QCOMPARE(w.toggle(i)->geometry(), QRect(16 + 40 * i, 48, 25, 25));
      QCOMPARE(w.readout(i)->geometry(), QRect(8 + 40 * i, 136, 33, 17));
      QCOMPARE(w.slider(i)->geometry(), QRect(16 + 40 * i, 152, 25, 177));
      QCOMPARE(w.servoNumber(i)->geometry(), QRect(16 + 40 * i, 336, 25, 17));
    }
    QCOMPARE(w.get<QPushButton>("cmdStore")->geometry(), QRect(16, 376, 81, 25));
    QCOMPARE(w.get<QPushButton>("cmdRecall")->geometry(), QRect(104, 376, 81, 25));
    QCOMPARE(w.get<QPushButton>("cmdReset")->geometry(), QRect(240, 376, 81, 25));
    // Headings may be widened to fit their text, never narrowed or moved.
    const QRect heading10 = w.get<QLabel>("Label10")->geometry();
    QCOMPARE(QRect(heading10.topLeft(), QSize(81, heading10.height())), QRect(16, 16, 81, 17));
    QVERIFY(heading10.width() >= 81);
    const QRect heading1 = w.get<QLabel>("Label1")->geometry();
    QCOMPARE(QRect(heading1.topLeft(), QSize(81, heading1.height())), QRect(16, 104, 81, 25));
    QVERIFY(heading1.width() >= 81);
  }

  void separatorsAreEtchedAndShowThroughHeadings_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("under Control Outputs, across its heading") << 32;
    QTest::newRow("under Servos, across its heading") << 120;
    QTest::newRow("above the push buttons") << 360;
  }

  void separatorsAreEtchedAndShowThroughHeadings() {
    QFETCH(int, row);
    const AppFont font(LaidOutFont());
    QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));
    Window w;
    QVERIFY(w.showAndActivate());
    const QImage image = w.form->centralWidget()->grab().toImage();
    const QPalette palette = w.form->palette();
    for (const int x : {16, 40, 160, 319}) {
      QCOMPARE(image.pixel(x, row), palette.color(QPalette::Dark).rgb());
      QCOMPARE(image.pixel(x, row + 1), palette.color(QPalette::Light).rgb());
    }
    QVERIFY(image.pixel(15, row) != palette.color(QPalette::Dark).rgb());
    QVERIFY(image.pixel(320, row) != palette.color(QPalette::Dark).rgb());
  }

  // The layout grows for whichever text needs it most, here a caption the
  // others fit beside: spaces that wide make "Reset All" alone too wide
  // for its button, 81 pixels at 96 DPI.
  void growsForTheOneCaptionThatIsTooWide() {
    QFont font = LaidOutFont();
    const QFontMetricsF plain(font);
    QCOMPARE(layout::FontFitScale(plain, 96, 96), 1.0);
    font.setWordSpacing(40);
    const QFontMetricsF spaced(font);
    QVERIFY(spaced.horizontalAdvance(QStringLiteral("Reset All")) > 81);
    for (const char* text : {"Store", "Recall", "2002", "8"}) {
      QCOMPARE(spaced.horizontalAdvance(QLatin1String(text)), plain.horizontalAdvance(QLatin1String(text)));
    }
    const qreal scale = layout::FontFitScale(spaced, 96, 96);
    // The grown button holds the caption inside its frame.
    const int button = layout::ToPixels(layout::CMD_RESET, 96 * scale, 96 * scale).width();
    QVERIFY2(spaced.horizontalAdvance(QStringLiteral("Reset All")) <= button - 2 * 2,
             qPrintable(QString::number(scale)));

    // And so does the window laid out in that font.
    const AppFont wide(font);
    Window w;
    QVERIFY(w.showAndActivate());
    auto* reset = w.get<QPushButton>("cmdReset");
    QVERIFY(QFontMetricsF(reset->font()).horizontalAdvance(reset->text()) <= reset->width() - 2 * 2);
    QVERIFY(w.form->centralWidget()->width() > 337);
  }

  // No text of the window is cut at the desktop fonts people use; where the
  // font needs more room the whole fixed layout grows with it.
  void everyTextFitsAtDesktopFontSizes_data() {
    QTest::addColumn<int>("points");
    for (const int points : {8, 9, 10, 11, 12, 14, 16}) {
      QTest::addRow("%d pt", points) << points;
    }
  }

  void everyTextFitsAtDesktopFontSizes() {
    QFETCH(int, points);
    const QFont desktop = QApplication::font();
    QApplication::setFont(QFont(desktop.family(), points));
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    Window w;
    QVERIFY(w.showAndActivate());
    QCOMPARE(w.form->minimumSize(), w.form->maximumSize());
    QWidget* client = w.form->centralWidget();
    const qreal dpiScale = w.form->logicalDpiX() / 96.0;
    QVERIFY(client->width() >= 337 * dpiScale && client->height() >= 417 * dpiScale);
    // Where the text must fit: its widget, less a button's frame.
    const auto fits = [](QWidget* widget, const QString& text, int frame) {
      const QFontMetricsF metrics(widget->font());
      return metrics.horizontalAdvance(text) <= widget->width() - 2 * frame &&
             metrics.height() <= widget->height() - 2 * frame;
    };
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      w.slider(i)->setValue(SERVO_MAX);  // " 2002", the widest readout
      QVERIFY2(fits(w.readout(i), w.readout(i)->text().trimmed(), 0), qPrintable(w.readout(i)->objectName()));
      QVERIFY2(fits(w.servoNumber(i), w.servoNumber(i)->text(), 0), qPrintable(w.servoNumber(i)->objectName()));
      QVERIFY2(fits(w.toggle(i), w.toggle(i)->text(), 2), qPrintable(w.toggle(i)->objectName()));
    }
    for (const char* name : {"cmdStore", "cmdRecall", "cmdReset"}) {
      auto* button = w.get<QPushButton>(name);
      QVERIFY2(fits(button, button->text(), 2), name);
    }
    // A heading's text ends above the separator line under it.
    for (const auto& [heading, line] : {std::pair{"Label10", "Line2"}, std::pair{"Label1", "Line1"}}) {
      auto* label = w.get<QLabel>(heading);
      const QFontMetricsF metrics(label->font());
      QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), heading);
      QVERIFY2(label->y() + metrics.height() <= w.get<QWidget>(line)->y(), heading);
    }
  }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
