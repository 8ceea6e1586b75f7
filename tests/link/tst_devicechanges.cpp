// Serial devices that come and go after the start-up probe, on the test's
// own pseudo-terminals: the link is told of each change and lists the ports
// from a table the test owns, as the window would from the system.
#include "FailureText.h"
#include "FakeLinkView.h"
#include "FrameBytes.h"
#include "Pty.h"

#include "link/ControllerLink.h"
#include "link/DeviceSerialPort.h"

#include <QtTest>

#include <memory>

using namespace quintrel;
using Warning = FakeLinkView::Warning;

namespace {

// How a connection ended.
enum class End { Disconnect, LineLost };
// Reconnecting automatically: on, off, or turned off while the adapter was away.
enum class Reconnect { On, Off, OffWhileAway };

constexpr int DEVICES = 3;  // A, B and C

// Three devices the test plugs and unplugs, a table of COM1..COM4 made of
// them, and the link on it after its start-up steps.
struct Machine {
  explicit Machine(const QList<int>& startTable) {
    for (auto& device : devices) device = std::make_unique<Pty>();
    listed = table(startTable);
    port = std::make_unique<DeviceSerialPort>(listed);
    link = std::make_unique<ControllerLink>(*port, state, view);
    link->ScanPorts();
    port->setSettings(QStringLiteral("38400,N,8,1"));
    link->SelectFirstAvailablePort();
    link->ListPortsWith([this] { return listed; });
  }

  // Device indices for COM1.., -1 for none.
  PortTable table(const QList<int>& indices) const {
    PortTable made;
    for (qsizetype n = 0; n < indices.size(); ++n) {
      if (indices[n] >= 0) made[n] = entry(indices[n]);
    }
    return made;
  }
  PortEntry entry(int index) const {
    return {devices[index]->slavePath(), QStringLiteral("USB Serial %1").arg(QChar(u'A' + index)), identities[index]};
  }
  void change(const QList<int>& indices) {
    listed = table(indices);
    link->DevicesChanged();
  }
  QList<QString> paths() const {
    QList<QString> shown;
    for (const PortEntry& entry : port->ports()) shown << entry.devicePath;
    return shown;
  }
  void checkNothingSent() {
    for (const auto& device : devices) QCOMPARE(device->readAvailable(), QByteArray());
  }

  std::array<std::unique_ptr<Pty>, DEVICES> devices;
  std::array<DeviceIdentity, DEVICES> identities{};
  PortTable listed;
  PanelState state;
  FakeLinkView view;
  std::unique_ptr<DeviceSerialPort> port;
  std::unique_ptr<ControllerLink> link;
};

std::optional<PortFailure> NoDevice(int n) { return PortFailure{.reason = PortFailure::Reason::NoDevice, .port = n}; }

}  // namespace

class TestDeviceChanges : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { REQUIRE_PTY(); }

  // While disconnected the table is made again; items whose device changed
  // are probed, one that arrived is announced, and the user's own choice
  // keeps its device while it is there.
  void changesWhileDisconnectedTakeEffectAtOnce_data() {
    QTest::addColumn<QList<int>>("before");  // devices behind COM1..COM4 at start-up
    QTest::addColumn<int>("chosen");         // the item the user clicked, or 0
    QTest::addColumn<QList<int>>("listed");  // what the system lists then, by its rules
    QTest::addColumn<QList<int>>("after");   // devices behind the items then
    QTest::addColumn<int>("checked");        // 0: no check mark
    QTest::addColumn<QList<int>>("arrived");
    QTest::newRow("adapter plugged into a machine without ports")
        << QList<int>{} << 0 << QList<int>{0} << QList<int>{0, -1, -1, -1} << 1 << QList<int>{1};
    QTest::newRow("an adapter ahead of the one start-up chose")
        << QList<int>{0} << 0 << QList<int>{1, 0} << QList<int>{1, 0, -1, -1} << 1 << QList<int>{1};
    QTest::newRow("the user's choice keeps its device")
        << QList<int>{0, 1} << 2 << QList<int>{2, 0, 1} << QList<int>{2, 1, 0, -1} << 2 << QList<int>{1};
    QTest::newRow("the user's choice unplugged")
        << QList<int>{0, 1} << 2 << QList<int>{0} << QList<int>{0, -1, -1, -1} << 0 << QList<int>{};
    QTest::newRow("the user's choice unplugged, the next adapter keeps its item")
        << QList<int>{0, 1} << 1 << QList<int>{1} << QList<int>{-1, 1, -1, -1} << 0 << QList<int>{};
    QTest::newRow("start-up's choice unplugged")
        << QList<int>{0, 1} << 0 << QList<int>{1} << QList<int>{1, -1, -1, -1} << 1 << QList<int>{};
    QTest::newRow("the last device unplugged")
        << QList<int>{0} << 0 << QList<int>{} << QList<int>{-1, -1, -1, -1} << 0 << QList<int>{};
  }

  void changesWhileDisconnectedTakeEffectAtOnce() {
    QFETCH(QList<int>, before);
    QFETCH(int, chosen);
    QFETCH(QList<int>, listed);
    QFETCH(QList<int>, after);
    QFETCH(int, checked);
    QFETCH(QList<int>, arrived);
    Machine m(before);
    if (chosen != 0) m.link->SelectPort(chosen);
    m.change(listed);
    QList<QString> expected;
    for (const PortEntry& entry : m.table(after)) expected << entry.devicePath;
    QCOMPARE(m.paths(), expected);
    for (int n = 1; n <= PORT_COUNT; ++n) {
      const bool usable = after[n - 1] >= 0;
      QCOMPARE(m.view.enabled[n - 1], usable);
      QCOMPARE(m.link->portAvailable(n), usable);
      QCOMPARE(m.view.problems[n - 1], usable ? std::nullopt : NoDevice(n));
      QCOMPARE(m.view.checked[n - 1], n == checked);
    }
    if (checked != 0) QCOMPARE(m.port->commPort(), checked);
    QCOMPARE(m.view.arrived, arrived);
    QVERIFY(!m.port->portOpen());
    QVERIFY(m.view.warnings.isEmpty());
    m.checkNothingSent();
    // Told again with nothing changed: nothing more happens.
    m.view.arrived.clear();
    m.change(listed);
    QCOMPARE(m.view.arrived, QList<int>{});
  }

  // While connected nothing is probed and no item changes; what changed
  // meanwhile is taken on Disconnect, also when the line is lost.
  void changesWhileConnectedWaitForDisconnect_data() {
    QTest::addColumn<End>("end");
    QTest::newRow("disconnect") << End::Disconnect;
    QTest::newRow("line lost") << End::LineLost;
  }

  void changesWhileConnectedWaitForDisconnect() {
    QFETCH(End, end);
    Machine m({0});
    m.link->ToggleConnection();
    QVERIFY(m.view.connected);
    const PortTable connectedTable = m.port->ports();
    const FakeLinkView before = m.view;
    m.change({1, 0});
    QCOMPARE(m.port->ports(), connectedTable);
    QCOMPARE(m.view.enabled, before.enabled);
    QCOMPARE(m.view.checked, before.checked);
    QCOMPARE(m.view.problems, before.problems);
    QCOMPARE(m.view.devices, before.devices);
    QCOMPARE(m.view.arrived, QList<int>{});
    m.link->Tick();
    QCOMPARE(m.devices[0]->read(9), FrameBytes(m.state));
    QCOMPARE(m.devices[1]->readAvailable(), QByteArray());
    if (end == End::Disconnect) {
      m.link->ToggleConnection();
      QVERIFY(m.view.warnings.isEmpty());
    } else {
      m.devices[0]->closeMaster();
      QTRY_COMPARE(m.view.warnings.size(), 1);
      QCOMPARE(m.view.warnings[0].warning, Warning::ConnectionLost);
    }
    QVERIFY(!m.view.connected);
    QCOMPARE(m.paths(), (QList<QString>{m.devices[1]->slavePath(), m.devices[0]->slavePath(), "", ""}));
    QCOMPARE(m.view.devices[0], m.entry(1));
    QCOMPARE(m.view.devices[1], m.entry(0));
    QCOMPARE(m.view.enabled, (std::array<bool, 4>{true, end == End::Disconnect, false, false}));
    QCOMPARE(m.view.checked, (std::array<bool, 4>{true, false, false, false}));
    QCOMPARE(m.view.arrived, QList<int>{1});
  }

  // With no device behind any item, at start-up or once the last has gone,
  // connect says what to do, and nothing else.
  void connectWithoutAnyPortSaysWhatToDo_data() {
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("listed");
    QTest::newRow("none at start-up") << QList<int>{} << QList<int>{};
    QTest::newRow("none left") << QList<int>{0} << QList<int>{};
  }

  void connectWithoutAnyPortSaysWhatToDo() {
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, listed);
    Machine m(before);
    m.change(listed);
    m.link->ToggleConnection();
    QCOMPARE(m.view.warnings.size(), 1);
    QCOMPARE(m.view.warnings[0].warning, Warning::NoPortFound);
    QVERIFY(!m.view.connected);
    QVERIFY(!m.port->portOpen());
  }

  // With reconnecting turned on, the adapter whose line was lost is
  // connected again when it comes back, on whatever device node it gets;
  // another adapter never is, nor one the user disconnected.
  void lostAdapterIsReconnectedWhenItComesBack_data() {
    QTest::addColumn<Reconnect>("reconnect");
    QTest::addColumn<End>("end");
    QTest::addColumn<QString>("lostSerial");
    QTest::addColumn<QString>("backSerial");  // of the adapter that arrives then
    QTest::addColumn<int>("backProduct");
    QTest::addColumn<QString>("backUsbPath");
    QTest::addColumn<bool>("reconnected");
    QTest::newRow("same serial number, another USB port") << Reconnect::On << End::LineLost << "FT4XK2"
                                                          << "FT4XK2" << 0x6001 << "1-4" << true;
    QTest::newRow("another serial number, same USB port") << Reconnect::On << End::LineLost << "FT4XK2"
                                                          << "FT9QP0" << 0x6001 << "1-1" << false;
    QTest::newRow("no serial number, same product and USB port") << Reconnect::On << End::LineLost << ""
                                                                 << "" << 0x6001 << "1-1" << true;
    QTest::newRow("no serial number, another USB port") << Reconnect::On << End::LineLost << ""
                                                        << "" << 0x6001 << "1-2" << false;
    QTest::newRow("no serial number, another product") << Reconnect::On << End::LineLost << ""
                                                       << "" << 0x6015 << "1-1" << false;
    QTest::newRow("reconnecting off") << Reconnect::Off << End::LineLost << "FT4XK2"
                                      << "FT4XK2" << 0x6001 << "1-1" << false;
    QTest::newRow("reconnecting turned off while away") << Reconnect::OffWhileAway << End::LineLost << "FT4XK2"
                                                        << "FT4XK2" << 0x6001 << "1-1" << false;
    QTest::newRow("disconnected by the user") << Reconnect::On << End::Disconnect << "FT4XK2"
                                              << "FT4XK2" << 0x6001 << "1-1" << false;
  }

  void lostAdapterIsReconnectedWhenItComesBack() {
    QFETCH(Reconnect, reconnect);
    QFETCH(End, end);
    QFETCH(QString, lostSerial);
    QFETCH(QString, backSerial);
    QFETCH(int, backProduct);
    QFETCH(QString, backUsbPath);
    QFETCH(bool, reconnected);
    Machine m({});
    m.identities[0] = {lostSerial, 0x0403, 0x6001, QStringLiteral("1-1")};
    m.change({0});
    m.link->SetAutoReconnect(reconnect != Reconnect::Off);
    m.link->ToggleConnection();
    QVERIFY(m.view.connected);
    if (end == End::Disconnect) {
      m.link->ToggleConnection();
    } else {
      m.devices[0]->closeMaster();
      QTRY_COMPARE(m.view.warnings.size(), 1);
      QCOMPARE(m.view.warnings[0].warning, Warning::ConnectionLost);
    }
    m.change({});
    QVERIFY(!m.view.connected);
    if (reconnect == Reconnect::OffWhileAway) m.link->SetAutoReconnect(false);
    // Back on a new node, as after a knocked cable.
    m.devices[0] = std::make_unique<Pty>();
    m.identities[0] = {backSerial, 0x0403, static_cast<quint16>(backProduct), backUsbPath};
    m.change({0});
    QCOMPARE(m.view.connected, reconnected);
    QCOMPARE(m.port->portOpen(), reconnected);
    QCOMPARE(m.view.title, reconnected ? FakeLinkView::Title::Connected : FakeLinkView::Title::Disconnected);
    QCOMPARE(m.view.enabled, (std::array<bool, 4>{!reconnected, false, false, false}));
    QCOMPARE(m.view.checked, (std::array<bool, 4>{true, false, false, false}));
    QCOMPARE(m.view.warnings.size(), end == End::Disconnect ? 0 : 1);
    QCOMPARE(m.view.connectionLostClosed, reconnected ? 1 : 0);
    if (reconnected) {
      m.link->Tick();
      QCOMPARE(m.devices[0]->read(9), FrameBytes(m.state));
    }
    m.checkNothingSent();
  }
};

QTEST_GUILESS_MAIN(TestDeviceChanges)
#include "tst_devicechanges.moc"
