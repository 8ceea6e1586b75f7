// The panel on a real kernel's serial drivers: run by tests/drivers/rig.py
// inside its QEMU guest, where the only serial devices are the guest's own
// (an FTDI USB adapter on ftdi_sio, two 16550 UARTs on 8250) and their far
// ends are read by the host. Here, and only here, the window uses the
// system's own port table.
#include "HostChannel.h"
#include "TestWindow.h"

#include "link/PortTable.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <grp.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The frame right after start-up: all outputs off, every servo at its centre.
const QByteArray START_FRAME = QByteArray::fromHex("009a9a9a9a9a9a9a9a");
constexpr int FRAMES_PER_SECOND = 50;
// Enough frames for a rate, gathered over at least this long.
constexpr double MEASURE_SECONDS = 4.0;
// Generous: the guest runs under emulation on a busy machine.
constexpr int DEVICE_TIMEOUT_MS = 120000;
constexpr int TITLE_TIMEOUT_MS = 60000;

const QString TITLE = QStringLiteral("Quintrel ");
const QString TITLE_CONNECTED = QStringLiteral("Quintrel [Connected]");

// The descriptor this process holds on the device: the panel's own.
int OpenDescriptorOn(const QString& devicePath) {
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
    if (QFile::symLinkTarget(fds.filePath(fd)) == devicePath) {
      return fd.toInt();
    }
  }
  return -1;
}

bool InGroup(const char* name) {
  const group* wanted = ::getgrnam(name);
  if (wanted == nullptr) {
    return false;
  }
  gid_t groups[256];
  const int count = ::getgroups(256, groups);
  return std::find(groups, groups + std::max(count, 0), wanted->gr_gid) != groups + std::max(count, 0);
}

// Whole frames the far end took, and their rate from the first piece to the
// last one on the host's clock.
struct Line {
  QByteArray bytes;
  std::vector<HostChannel::Piece> pieces;
  QString error;

  qsizetype frames() const { return bytes.size() / START_FRAME.size(); }
  bool wholeFrames(const QByteArray& frame) const {
    return !bytes.isEmpty() && bytes.size() % frame.size() == 0 && bytes == frame.repeated(frames());
  }
  double framesPerSecond() const {
    if (pieces.size() < 2) {
      return 0;
    }
    const double span = pieces.back().at - pieces.front().at;
    return double(bytes.size() - pieces.front().size) / double(START_FRAME.size()) / span;
  }
};

// What the far end takes until it has held at least minFrames frames over
// at least seconds.
Line Gather(HostChannel& host, const QString& farEnd, qsizetype minFrames, double seconds) {
  Line line;
  const bool gathered = QTest::qWaitFor(
      [&] {
        HostChannel::Received received = host.take(farEnd);
        line.bytes += received.bytes;
        line.pieces.insert(line.pieces.end(), received.pieces.begin(), received.pieces.end());
        line.error = received.error;
        return !line.error.isEmpty() || (line.frames() >= minFrames && !line.pieces.empty() &&
                                         line.pieces.back().at - line.pieces.front().at >= seconds);
      },
      DEVICE_TIMEOUT_MS);
  if (!gathered) {
    line.error = QStringLiteral("%1 frames on %2, too few").arg(line.frames()).arg(farEnd);
  }
  return line;
}

bool Connect(Window& w) { return w.menuKeys(Qt::Key_P, "mnuPort", Qt::Key_C); }
bool Disconnect(Window& w) { return w.menuKeys(Qt::Key_P, "mnuPort", Qt::Key_D); }

}  // namespace

class tst_drivers : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { QVERIFY2(host_.problem().isEmpty(), qPrintable(host_.problem())); }

  void discovery() {
    Window w(quintrel::SystemPortTable());
    QVERIFY(w.showAndActivate());
    // USB adapters first, then the UARTs that have hardware: the kernel lists
    // ttyS2 and ttyS3 too, but nothing answers there.
    const QString devices[] = {"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1"};
    for (int n = 1; n <= 3; ++n) {
      QVERIFY2(w.portItem(n)->isEnabled(), qPrintable(w.portItem(n)->toolTip()));
      QVERIFY2(w.portItem(n)->toolTip().startsWith(devices[n - 1]), qPrintable(w.portItem(n)->toolTip()));
    }
    // The adapter's own product name, as its USB descriptor gives it.
    QVERIFY2(w.portItem(1)->toolTip().contains("QEMU USB SERIAL"), qPrintable(w.portItem(1)->toolTip()));
    QVERIFY(w.portItem(1)->isChecked());
    QCOMPARE(w.form->serialPort().commPort(), 1);
    QVERIFY(!w.portItem(4)->isEnabled());
    QVERIFY2(w.portItem(4)->toolTip().contains("No serial device"), qPrintable(w.portItem(4)->toolTip()));
    QVERIFY(w.boxes.seen.isEmpty());
  }

  void connect_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("farEnd");
    QTest::newRow("ftdi_sio") << 1 << "/dev/ttyUSB0"
                              << "u1";
    QTest::newRow("8250") << 3 << "/dev/ttyS1"
                          << "s1";
  }

  void connect() {
    QFETCH(int, port);
    QFETCH(QString, device);
    QFETCH(QString, farEnd);
    Window w(quintrel::SystemPortTable());
    QVERIFY(w.showAndActivate());
    QTest::keyClick(w.form.get(), Qt::Key_P, Qt::AltModifier);
    QMenu* menu = w.get<QMenu>("mnuPort");
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(w.portItem(port)).center());
    QVERIFY(w.portItem(port)->isChecked());
    QVERIFY(host_.take(farEnd).error.isEmpty());

    QVERIFY(Connect(w));
    QTRY_COMPARE_WITH_TIMEOUT(w.form->windowTitle(), TITLE_CONNECTED, TITLE_TIMEOUT_MS);
    const int fd = OpenDescriptorOn(device);
    QVERIFY2(fd >= 0, "the panel holds no descriptor on the device");
    termios line{};
    QCOMPARE(::tcgetattr(fd, &line), 0);
    QCOMPARE(::cfgetospeed(&line), speed_t(B38400));
    QVERIFY(::cfgetispeed(&line) == B38400 || ::cfgetispeed(&line) == B0);  // B0: as the output
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & PARENB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CSTOPB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));

    const Line received = Gather(host_, farEnd, qsizetype(MEASURE_SECONDS * FRAMES_PER_SECOND), MEASURE_SECONDS);
    QVERIFY2(received.error.isEmpty(), qPrintable(received.error));
    QVERIFY2(received.wholeFrames(START_FRAME), received.bytes.left(64).toHex(' ').constData());
    const double rate = received.framesPerSecond();
    qInfo("%s: %lld frames, %.2f per second", qPrintable(device), qlonglong(received.frames()), rate);
    QVERIFY2(std::abs(rate - FRAMES_PER_SECOND) <= FRAMES_PER_SECOND * 0.05, qPrintable(QString::number(rate)));

    QVERIFY(Disconnect(w));
    QCOMPARE(w.form->windowTitle(), TITLE);
    QVERIFY(w.boxes.seen.isEmpty());
  }

  void unplugWhileConnected() {
    auto w = std::make_unique<Window>(quintrel::SystemPortTable());
    QVERIFY(w->showAndActivate());
    QVERIFY(w->portItem(1)->toolTip().startsWith("/dev/ttyUSB0"));
    int ticks = 0;
    QObject::connect(w->timer(), &quintrel::TransmitTimer::timeout, [&ticks] { ++ticks; });
    QVERIFY(host_.take("u1").error.isEmpty());
    QVERIFY(Connect(*w));
    QTRY_COMPARE_WITH_TIMEOUT(w->form->windowTitle(), TITLE_CONNECTED, TITLE_TIMEOUT_MS);
    Line before = Gather(host_, "u1", FRAMES_PER_SECOND, 0);
    QVERIFY2(before.error.isEmpty(), qPrintable(before.error));

    // Every frame of the ticks so far has left the panel before the unplug.
    const int ticksBeforeUnplug = ticks;
    const QJsonObject unplugged = host_.ask("unplug ftdi");
    QVERIFY2(!unplugged.contains("error"), qPrintable(unplugged.value("error").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(w->form->windowTitle(), TITLE, TITLE_TIMEOUT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(w->boxes.seen.size(), 1, TITLE_TIMEOUT_MS);
    QVERIFY(!w->timer()->isActive());
    const HostChannel::Received after = host_.take("u1");
    QVERIFY2(after.error.isEmpty(), qPrintable(after.error));
    QCOMPARE(w->boxes.seen.size(), 1);
    const SeenBox box = w->boxes.seen.first();
    QCOMPARE(box.title, QStringLiteral("Quintrel Demo"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.informative.contains("/dev/ttyUSB0"), qPrintable(box.informative));
    QCOMPARE(w->action("mnuPortConnect")->text(), QStringLiteral("&Connect"));
    QVERIFY(!w->form->serialPort().portOpen());
    before.bytes += after.bytes;
    // Whole frames up to the unplug, a cut one at most after them.
    const qsizetype whole = before.bytes.size() / START_FRAME.size() * START_FRAME.size();
    QVERIFY((Line{before.bytes.left(whole), {}, {}}.wholeFrames(START_FRAME)));
    QVERIFY2(before.frames() >= ticksBeforeUnplug,
             qPrintable(QStringLiteral("%1 frames of %2 ticks").arg(before.frames()).arg(ticksBeforeUnplug)));
    QVERIFY(before.frames() <= ticks);

    // Plugged in again, the adapter is COM1 again: in the same window and in
    // a panel started anew.
    const QJsonObject plugged = host_.ask("plug ftdi");
    QVERIFY2(!plugged.contains("error"), qPrintable(plugged.value("error").toString()));
    QVERIFY(QTest::qWaitFor([] { return QFile::exists("/dev/ttyUSB0"); }, DEVICE_TIMEOUT_MS));
    for (int start = 0; start < 2; ++start) {
      if (start == 1) {
        w = std::make_unique<Window>(quintrel::SystemPortTable());
        QVERIFY(w->showAndActivate());
        QVERIFY(w->portItem(1)->isChecked());
        QVERIFY2(w->portItem(1)->toolTip().startsWith("/dev/ttyUSB0"), qPrintable(w->portItem(1)->toolTip()));
      }
      QVERIFY(Connect(*w));
      QTRY_COMPARE_WITH_TIMEOUT(w->form->windowTitle(), TITLE_CONNECTED, TITLE_TIMEOUT_MS);
      const Line again = Gather(host_, "u1", FRAMES_PER_SECOND / 2, 0);
      QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
      QVERIFY2(again.wholeFrames(START_FRAME), again.bytes.left(64).toHex(' ').constData());
      QVERIFY(Disconnect(*w));
      QCOMPARE(w->form->windowTitle(), TITLE);
      QVERIFY(host_.take("u1").error.isEmpty());
      QCOMPARE(w->boxes.seen.size(), qsizetype(start == 0 ? 1 : 0));
    }
  }

  // Run as an ordinary user in no group: the adapter is root:dialout 0660.
  void permissionOutsideGroup() {
    QVERIFY2(::getuid() != 0 && !InGroup("dialout"), "run as a user outside the group dialout");
    Window w(quintrel::SystemPortTable());
    QVERIFY(w.showAndActivate());
    QVERIFY(!w.portItem(1)->isEnabled());
    const QString tip = w.portItem(1)->toolTip();
    QVERIFY2(tip.startsWith("/dev/ttyUSB0") && tip.contains("permission") && tip.contains("dialout"), qPrintable(tip));
    QVERIFY(Connect(w));
    QTRY_COMPARE_WITH_TIMEOUT(w.boxes.seen.size(), 1, TITLE_TIMEOUT_MS);
    const SeenBox box = w.boxes.seen.first();
    QCOMPARE(box.text, QStringLiteral("Error: Could not connect."));
    QVERIFY2(box.informative.contains("/dev/ttyUSB0") && box.informative.contains("dialout"),
             qPrintable(box.informative));
    QCOMPARE(w.form->windowTitle(), TITLE);
  }

  // Run as an ordinary user in the group dialout.
  void permissionInsideGroup() {
    QVERIFY2(::getuid() != 0 && InGroup("dialout"), "run as a user in the group dialout");
    Window w(quintrel::SystemPortTable());
    QVERIFY(w.showAndActivate());
    QVERIFY2(w.portItem(1)->isEnabled(), qPrintable(w.portItem(1)->toolTip()));
    QVERIFY(host_.take("u1").error.isEmpty());
    QVERIFY(Connect(w));
    QTRY_COMPARE_WITH_TIMEOUT(w.form->windowTitle(), TITLE_CONNECTED, TITLE_TIMEOUT_MS);
    const Line received = Gather(host_, "u1", FRAMES_PER_SECOND / 2, 0);
    QVERIFY2(received.wholeFrames(START_FRAME), received.bytes.left(64).toHex(' ').constData());
    QVERIFY(w.boxes.seen.isEmpty());
  }

private:
  HostChannel host_;
};

QTEST_MAIN(tst_drivers)
#include "tst_drivers.moc"
