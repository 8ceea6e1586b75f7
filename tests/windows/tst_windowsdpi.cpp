// The window on Windows' own platform under Wine, whose LogPixels
// wine_window.py sets: scaled as a whole, as on Linux at that DPI, with
// nothing cut. Each run checks the row of the DPI it was started at.

#include "BlackRows.h"
#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

#include <windows.h>

using namespace quintrel;

namespace {

// The layout's pixels hold their texts in DejaVu Sans at 9 points.
QFont LaidOutFont() { return QFont(QStringLiteral("DejaVu Sans"), 9); }

// The widget holds its text, less a button's frame, in its own font.
bool Fits(const QWidget* widget, const QString& text, int frame) {
  const QFontMetricsF metrics(widget->font());
  return metrics.horizontalAdvance(text) <= widget->width() - 2 * frame &&
         metrics.height() <= widget->height() - 2 * frame;
}

// Every text of the window fits its room, and every control lies wholly
// inside the client area.
void CheckNothingCut(frmMain& form) {
  QWidget* client = form.findChild<QWidget*>(QStringLiteral("client"));
  QVERIFY(client != nullptr);
  for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    QVERIFY2(client->rect().contains(child->geometry()), qPrintable(child->objectName()));
  }
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    auto* slider = form.findChild<QScrollBar*>(QStringLiteral("fScrServo(%1)").arg(i));
    slider->setValue(SERVO_MAX);  // " 2002", the widest readout
    auto* readout = form.findChild<QLabel*>(QStringLiteral("lblPos(%1)").arg(i));
    QVERIFY2(Fits(readout, readout->text().trimmed(), 0), qPrintable(readout->objectName()));
    auto* number = form.findChild<QLabel*>(QStringLiteral("lblServo(%1)").arg(i));
    QVERIFY2(Fits(number, number->text(), 0), qPrintable(number->objectName()));
    auto* toggle = form.findChild<QPushButton*>(QStringLiteral("chkCtrlBit(%1)").arg(i));
    QVERIFY2(Fits(toggle, toggle->text(), 2), qPrintable(toggle->objectName()));
  }
  for (const char* name : {"cmdStore", "cmdRecall", "cmdReset"}) {
    auto* button = form.findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(Fits(button, button->text(), 2), name);
  }
  for (const auto& [heading, line] : {std::pair{"Label10", "Line2"}, std::pair{"Label1", "Line1"}}) {
    auto* label = form.findChild<QLabel*>(QLatin1String(heading));
    const QFontMetricsF metrics(label->font());
    QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), heading);
    QVERIFY2(label->y() + metrics.height() <= form.findChild<QWidget*>(QLatin1String(line))->y(), heading);
  }
}

// The style paints every row of each slider, as Windows shows the window.
void CheckSlidersWhole(const frmMain& form) {
  const QImage shown = form.screen()->grabWindow(form.winId()).toImage();
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const QString black = FirstBlackRow(*form.findChild<QScrollBar*>(QStringLiteral("fScrServo(%1)").arg(i)), shown);
    QVERIFY2(black.isEmpty(), qPrintable(black));
  }
}

}  // namespace

class TestWindowsDpi : public QObject {
  Q_OBJECT

private slots:
  // The client area in the screen's pixels is the layout's 5055 x 6255
  // twips at that DPI, as the Linux window at 192 DPI has it.
  void scaledAsAWholeAndNothingCut_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("client");
    QTest::newRow("120") << 120 << QSize(421, 521);
    QTest::newRow("144") << 144 << QSize(506, 626);
    QTest::newRow("192") << 192 << QSize(674, 834);
  }

  void scaledAsAWholeAndNothingCut() {
    QFETCH(int, dpi);
    QFETCH(QSize, client);
    const QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()), dpi);

    const QFont desktop = QApplication::font();
    QApplication::setFont(LaidOutFont());
    auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));
    {
      frmMain form{PortTable{}};
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      QCOMPARE(form.devicePixelRatioF(), dpi / 96.0);
      QWidget* area = form.centralWidget();
      QCOMPARE(area->objectName(), QStringLiteral("client"));  // not scrolled: the screen has room
      // Windows' own measure of the window's client area, menu bar included.
      RECT native{};
      QVERIFY(::GetClientRect(reinterpret_cast<HWND>(form.winId()), &native));
      QCOMPARE(int(native.right - native.left), client.width());
      const qreal height = (form.menuBar()->height() + area->height()) * form.devicePixelRatioF();
      QVERIFY2(qAbs(native.bottom - native.top - height) <= 1, qPrintable(QString::number(native.bottom)));
      QCOMPARE(qRound(area->height() * form.devicePixelRatioF()), client.height());
      CheckNothingCut(form);
      CheckSlidersWhole(form);
      if (QTest::currentTestFailed()) {
        return;
      }
    }

    // And in the font Windows gives a program here.
    restore.dismiss();
    QApplication::setFont(desktop);
    frmMain form{PortTable{}};
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    CheckNothingCut(form);
    CheckSlidersWhole(form);
  }
};

QTEST_MAIN(TestWindowsDpi)
#include "tst_windowsdpi.moc"
