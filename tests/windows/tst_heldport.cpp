// The Windows panel under Wine on COM ports that held_port.py makes: COM1 a
// pseudo-terminal that a Linux program holds exclusively, COM2 one whose
// open Wine refuses as "access denied", which is what Windows answers a
// second opener of a COM port; COM3 a free one. held_port.py holds or frees
// COM1 and COM2 when the test asks.

#include "BoxWatcher.h"
#include "MenuKeys.h"

#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>

using namespace quintrel;

namespace {

const PortTable WINE_PORTS{PortEntry{QStringLiteral("COM1"), {}}, PortEntry{QStringLiteral("COM2"), {}},
                           PortEntry{QStringLiteral("COM3"), {}}, PortEntry{}};

QString control;  // the folder where the test and held_port.py talk

// Asks held_port.py to hold COM1 and COM2 ("held") or let them go ("free"),
// and waits until it has.
bool SetPorts(const QString& state) {
  QFile want(control + QStringLiteral("/want.tmp"));
  if (!want.open(QIODevice::WriteOnly) || want.write(state.toLatin1()) != state.size()) {
    return false;
  }
  want.close();
  QFile::remove(control + QStringLiteral("/want"));
  if (!want.rename(control + QStringLiteral("/want"))) {
    return false;
  }
  return QTest::qWaitFor(
      [state] {
        QFile now(control + QStringLiteral("/now"));
        return now.open(QIODevice::ReadOnly) && now.readAll() == state.toLatin1();
      },
      30000);
}

struct Panel {
  Panel() : form(std::make_unique<frmMain>(WINE_PORTS)) {
    form->show();
    QApplication::setActiveWindow(form.get());
  }
  QAction* portItem(int n) const { return form->findChild<QAction*>(QStringLiteral("mnuPortCom%1").arg(n)); }

  std::unique_ptr<frmMain> form;
  BoxWatcher boxes;
};

}  // namespace

class TestHeldPort : public QObject {
  Q_OBJECT

private slots:
  void probeDisablesAHeldPortAndSaysWhy() {
    QVERIFY(SetPorts(QStringLiteral("held")));
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(panel.form.get()));
    for (const int n : {1, 2}) {
      QVERIFY(!panel.portItem(n)->isEnabled());
      QCOMPARE(panel.portItem(n)->toolTip(), QStringLiteral("COM%1: another program holds the port.").arg(n));
    }
    // A port Wine can open is there: the two above were really refused.
    QVERIFY(panel.portItem(3)->isEnabled());
    QVERIFY(panel.portItem(3)->isChecked());
    QVERIFY(panel.boxes.seen.isEmpty());
  }

  void connectToAPortTakenSinceSaysWhy_data() {
    QTest::addColumn<int>("port");
    QTest::newRow("COM1, held by a Linux program (Wine: lock violation)") << 1;
    QTest::newRow("COM2, access denied (what Windows answers a second opener)") << 2;
  }

  void connectToAPortTakenSinceSaysWhy() {
    QFETCH(int, port);
    QVERIFY(SetPorts(QStringLiteral("free")));
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(panel.form.get()));
    QVERIFY(panel.portItem(port)->isEnabled());
    QTest::keyClick(panel.form.get(), Qt::Key_P, Qt::AltModifier);
    auto* menu = panel.form->findChild<QMenu*>(QStringLiteral("mnuPort"));
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(panel.portItem(port)).center());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(panel.portItem(port)->isChecked());

    QVERIFY(SetPorts(QStringLiteral("held")));
    QVERIFY(MenuKeys(*panel.form, Qt::Key_P, QStringLiteral("mnuPort"), Qt::Key_C));
    QTRY_COMPARE(panel.boxes.seen.size(), 1);
    const SeenBox& box = panel.boxes.seen.first();
    QCOMPARE(box.title, QStringLiteral("Quintrel Demo"));
    QCOMPARE(box.text, QStringLiteral("Error: Could not connect."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    // The system's reason in between, as one sentence.
    const QRegularExpression details(QStringLiteral("^COM%1 could not be opened\\.\n\nCOM%1: [^\n]*[^.]\\.\n\n"
                                                    "Another program holds the port; close it and try again\\.$")
                                         .arg(port));
    QVERIFY2(details.match(box.informative).hasMatch(), qPrintable(box.informative));
    QCOMPARE(panel.form->windowTitle(), QStringLiteral("Quintrel "));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList arguments = QApplication::arguments();
  const qsizetype at = arguments.indexOf(QStringLiteral("--control"));
  if (at < 0 || at + 1 >= arguments.size()) {
    qCritical("usage: tst_heldport --control FOLDER [test arguments]");
    return 2;
  }
  control = arguments[at + 1];
  arguments.remove(at, 2);
  TestHeldPort test;
  return QTest::qExec(&test, arguments);
}

#include "tst_heldport.moc"
