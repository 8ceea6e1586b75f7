#include "board/BoardWindow.h"
#include "pty/PseudoTerminal.h"

#include <QtTest>
#include <QtWidgets>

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
};

QTEST_MAIN(TestBoardAccessibility)
#include "tst_boardaccessibility.moc"
