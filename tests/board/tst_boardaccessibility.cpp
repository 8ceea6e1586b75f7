#include "board/BoardWindow.h"
#include "pty/PseudoTerminal.h"

#include <QtTest>
#include <QtWidgets>

#include <unistd.h>

using namespace quintrel;

// The virtual board as a screen reader finds it.
class TestBoardAccessibility : public QObject {
  Q_OBJECT

private slots:
  // A screen reader reviews windows: the board is one, a frame, with its title.
  void theBoardIsAFrame() {
    PseudoTerminal line;
    BoardWindow board(line.masterFd());
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&board);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Virtual board"));
  }

  // The board's window wears the program's icon, with no panel linked in.
  void theBoardWearsTheIcon() {
    PseudoTerminal line;
    BoardWindow board(line.masterFd());
    QCOMPARE(board.windowIcon().availableSizes().value(0), QSize(32, 32));
  }

  // A screen reader's review speaks an indicator by its name alone, so each
  // bar and lamp is named with its reading; before any frame the bars have
  // none to show.
  void barsAndLampsAreNamedWithTheirReading() {
    PseudoTerminal line;
    BoardWindow board(line.masterFd());
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    const auto bar = [&](int i) {
      return QAccessible::queryAccessibleInterface(board.findChild<QWidget*>(QStringLiteral("bar(%1)").arg(i)));
    };
    const auto lamp = [&](int i) {
      return QAccessible::queryAccessibleInterface(board.findChild<QWidget*>(QStringLiteral("lamp(%1)").arg(i)));
    };
    for (int i = 0; i < 8; ++i) {
      QCOMPARE(bar(i)->text(QAccessible::Name), QStringLiteral("Servo %1 pulse width no signal").arg(i + 1));
      QCOMPARE(bar(i)->text(QAccessible::Value), QStringLiteral("no signal"));
      QVERIFY(!bar(i)->valueInterface()->currentValue().isValid());
      QCOMPARE(lamp(i)->text(QAccessible::Name), QStringLiteral("Output %1 off").arg(i + 1));
    }

    // Outputs 1 and 3 on; servos at 102, 205, 160 and the centre 154.
    const char frame[] = {0x05, 102, char(205), char(160), char(154), char(154), char(154), char(154), char(154)};
    QCOMPARE(::write(line.slaveFd(), frame, sizeof frame), qsizetype(sizeof frame));
    QTRY_VERIFY(board.lastFrame().has_value());
    const QStringList widths{"996", "2002", "1562", "1504", "1504", "1504", "1504", "1504"};
    for (int i = 0; i < 8; ++i) {
      QCOMPARE(bar(i)->text(QAccessible::Name),
               QStringLiteral("Servo %1 pulse width %2 microseconds").arg(i + 1).arg(widths[i]));
      QCOMPARE(bar(i)->valueInterface()->currentValue().toInt(), widths[i].toInt());
      QCOMPARE(lamp(i)->text(QAccessible::Name),
               QStringLiteral("Output %1 %2").arg(i + 1).arg(i == 0 || i == 2 ? "on" : "off"));
    }
  }
};

QTEST_MAIN(TestBoardAccessibility)
#include "tst_boardaccessibility.moc"
