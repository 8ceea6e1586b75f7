// The panel on a real kernel's serial drivers: run by tests/drivers/rig.py
// inside its QEMU guest, where the only serial devices are the guest's own
// (an FTDI USB adapter on ftdi_sio, two 16550 UARTs on 8250) and their far
// ends are read by the host. Here, and only here, the window uses the
// system's own port table.
#include "HostChannel.h"
#include "TestWindow.h"

#include "link/DeviceWatch.h"
#include "link/PortTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <grp.h>
#include <sys/ioctl.h>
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
// How long the far end of a stalled line takes no bytes.
constexpr int STALL_MS = 10000;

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
// at least seconds, and then until the frame it is in the middle of is
// whole: a UART's frame comes a byte at a time.
Line Gather(HostChannel& host, const QString& farEnd, qsizetype minFrames, double seconds) {
  Line line;
  const bool gathered = QTest::qWaitFor(
      [&] {
        HostChannel::Received received = host.take(farEnd);
        line.bytes += received.bytes;
        line.pieces.insert(line.pieces.end(), received.pieces.begin(), received.pieces.end());
        line.error = received.error;
        const bool cut = minFrames > 0 && line.bytes.size() % START_FRAME.size() != 0;
        return !line.error.isEmpty() || (line.frames() >= minFrames && !line.pieces.empty() &&
                                         line.pieces.back().at - line.pieces.front().at >= seconds && !cut);
      },
      DEVICE_TIMEOUT_MS);
  if (!gathered) {
    line.error = QStringLiteral("%1 frames on %2, too few").arg(line.frames()).arg(farEnd);
  }
  return line;
}

bool Listed(const QString& devicePath) {
  const quintrel::PortTable table = quintrel::SystemPortTable();
  return std::any_of(table.begin(), table.end(),
                     [&](const quintrel::PortEntry& entry) { return entry.devicePath == devicePath; });
}

void ClickPortItem(Window& w, int port) {
  QTest::keyClick(w.form.get(), Qt::Key_P, Qt::AltModifier);
  QMenu* menu = w.get<QMenu>("mnuPort");
  QTRY_VERIFY(menu->isVisible());
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(w.portItem(port)).center());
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
    // USB adapters first, then the UARTs that have hardware.
    const QString devices[] = {"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1"};
    for (int n = 1; n <= 3; ++n) {
      QVERIFY2(w.portItem(n)->isEnabled(), qPrintable(w.portItem(n)->toolTip()));
      QVERIFY2(w.portItem(n)->toolTip().startsWith(devices[n - 1]), qPrintable(w.portItem(n)->toolTip()));
    }
    // The adapter's own product name, as its USB descriptor gives it.
    QVERIFY2(w.portItem(1)->toolTip().contains("QEMU USB SERIAL"), qPrintable(w.portItem(1)->toolTip()));
    QVERIFY(w.portItem(1)->isChecked());
    QCOMPARE(w.form->serialPort().commPort(), 1);
    // The kernel has ttyS2 and ttyS3, but nothing answers there: they get no
    // COM number, and COM4 is left without a device.
    QVERIFY(QFile::exists("/dev/ttyS2") && QFile::exists("/dev/ttyS3"));
    for (int n = 1; n <= 4; ++n) {
      QVERIFY(!w.portItem(n)->toolTip().contains("ttyS2") && !w.portItem(n)->toolTip().contains("ttyS3"));
    }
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
    QTest::newRow("8250_ttyS0") << 2 << "/dev/ttyS0"
                                << "s0";
    QTest::newRow("8250_ttyS1") << 3 << "/dev/ttyS1"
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
    // Servo 1 moves a step after every tick, so each frame says which tick
    // sent it: a frame lost anywhere shows as a hole.
    std::vector<std::uint8_t> sent;
    Qt::Key step = Qt::Key_Up;
    QScrollBar* servo1 = w->slider(0);
    const auto moveOn = [&] {
      sent.push_back(w->state().servoPos[0]);
      const int was = servo1->value();
      QTest::keyClick(servo1, step);
      if (servo1->value() == was) {  // at an end: back the other way
        step = step == Qt::Key_Up ? Qt::Key_Down : Qt::Key_Up;
        QTest::keyClick(servo1, step);
      }
    };
    const QMetaObject::Connection moving = QObject::connect(w->timer(), &quintrel::TransmitTimer::timeout, moveOn);
    QVERIFY(host_.take("u1").error.isEmpty());
    QVERIFY(Connect(*w));
    QTRY_COMPARE_WITH_TIMEOUT(w->form->windowTitle(), TITLE_CONNECTED, TITLE_TIMEOUT_MS);
    Line before = Gather(host_, "u1", FRAMES_PER_SECOND, 0);
    QVERIFY2(before.error.isEmpty(), qPrintable(before.error));

    const qsizetype ticksBeforeUnplug = qsizetype(sent.size());
    const QJsonObject unplugged = host_.ask("unplug ftdi");
    QVERIFY2(!unplugged.contains("error"), qPrintable(unplugged.value("error").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(w->form->windowTitle(), TITLE, TITLE_TIMEOUT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(w->boxes.seen.size(), 1, TITLE_TIMEOUT_MS);
    QVERIFY(!w->timer()->isActive());
    QObject::disconnect(moving);
    const HostChannel::Received after = host_.take("u1");
    QVERIFY2(after.error.isEmpty(), qPrintable(after.error));
    QCOMPARE(w->boxes.seen.size(), 1);
    const SeenBox box = w->boxes.seen.first();
    QCOMPARE(box.title, QStringLiteral("Quintrel Demo"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.informative.contains("/dev/ttyUSB0"), qPrintable(box.informative));
    QCOMPARE(w->action("mnuPortConnect")->text(), QStringLiteral("&Connect"));
    QVERIFY(!w->form->serialPort().portOpen());

    // The line carried the frames of the ticks in order, from the first on,
    // none missing and a cut one at most at the end. The frame the adapter
    // still held when it went may be lost with it; the warning says so.
    const QByteArray line = before.bytes + after.bytes;
    const qsizetype frames = line.size() / START_FRAME.size();
    QVERIFY2(frames <= qsizetype(sent.size()),
             qPrintable(QStringLiteral("%1 frames of %2 ticks").arg(frames).arg(sent.size())));
    for (qsizetype i = 0; i < frames; ++i) {
      QByteArray expected = START_FRAME;
      expected[1] = char(sent[std::size_t(i)]);
      QVERIFY2(line.mid(i * START_FRAME.size(), START_FRAME.size()) == expected,
               qPrintable(QStringLiteral("frame %1 is %2, the frame of tick %1 was %3")
                              .arg(i)
                              .arg(QString::fromLatin1(line.mid(i * START_FRAME.size(), START_FRAME.size()).toHex(' ')))
                              .arg(QString::fromLatin1(expected.toHex(' ')))));
    }
    qInfo("%lld frames arrived of %lld ticks before the unplug, %lld in all", qlonglong(frames),
          qlonglong(ticksBeforeUnplug), qlonglong(sent.size()));
    QVERIFY2(frames >= ticksBeforeUnplug - 1,
             qPrintable(QStringLiteral("%1 frames of %2 ticks before the unplug").arg(frames).arg(ticksBeforeUnplug)));

    // Plugged in again, the adapter is COM1 again: in the same window and in
    // a panel started anew.
    const QJsonObject plugged = host_.ask("plug ftdi");
    QVERIFY2(!plugged.contains("error"), qPrintable(plugged.value("error").toString()));
    QVERIFY(QTest::qWaitFor([] { return QFile::exists("/dev/ttyUSB0"); }, DEVICE_TIMEOUT_MS));
    // Servo 1 back at its centre, for the start-up frame.
    Click(w->get<QPushButton>("cmdReset"));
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

  // Started without an adapter, the panel finds it once udev has it; a
  // second one plugged in while connected waits for Disconnect; the user's
  // choice unplugged while disconnected is disabled with its reason.
  void plugAndUnplug() {
    const auto ask = [this](const QString& request) {
      const QJsonObject answer = host_.ask(request);
      return answer.value("error").toString();
    };
    QCOMPARE(ask("unplug ftdi"), QString());
    QVERIFY(QTest::qWaitFor([] { return !QFile::exists("/dev/ttyUSB0"); }, DEVICE_TIMEOUT_MS));
    const std::unique_ptr<quintrel::DeviceWatch> watch = quintrel::WatchSystemDevices();
    Window w(std::function<quintrel::PortTable()>(quintrel::SystemPortTable));
    QObject::connect(watch.get(), &quintrel::DeviceWatch::devicesChanged, w.form.get(),
                     &quintrel::frmMain::devicesChanged);
    QVERIFY(w.showAndActivate());
    QVERIFY2(w.portItem(1)->toolTip().startsWith("/dev/ttyS0"), qPrintable(w.portItem(1)->toolTip()));
    QVERIFY(!w.portItem(4)->isEnabled());

    QElapsedTimer plugged;
    plugged.start();
    QCOMPARE(ask("plug ftdi"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(w.portItem(1)->toolTip().startsWith("/dev/ttyUSB0"), DEVICE_TIMEOUT_MS);
    qInfo("COM1 stood for the adapter %lld ms after it was plugged in", qlonglong(plugged.elapsed()));
    QVERIFY2(w.portItem(1)->toolTip().contains("QEMU USB SERIAL"), qPrintable(w.portItem(1)->toolTip()));
    QVERIFY(w.portItem(1)->isEnabled());
    QVERIFY(w.portItem(1)->isChecked());
    QCOMPARE(w.form->serialPort().commPort(), 1);
    QVERIFY2(w.portItem(2)->toolTip().startsWith("/dev/ttyS0"), qPrintable(w.portItem(2)->toolTip()));
    QVERIFY(host_.take("u1").error.isEmpty());
    QVERIFY(Connect(w));
    QTRY_COMPARE_WITH_TIMEOUT(w.form->windowTitle(), TITLE_CONNECTED, TITLE_TIMEOUT_MS);
    const Line first = Gather(host_, "u1", FRAMES_PER_SECOND / 2, 0);
    QVERIFY2(first.wholeFrames(START_FRAME), first.bytes.left(64).toHex(' ').constData());

    QStringList tips;
    for (int n = 1; n <= 4; ++n) tips << w.portItem(n)->toolTip();
    QSignalSpy told(watch.get(), &quintrel::DeviceWatch::devicesChanged);
    QCOMPARE(ask("plug ftdi2"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(Listed("/dev/ttyUSB1") && !told.isEmpty(), DEVICE_TIMEOUT_MS);
    for (int n = 1; n <= 4; ++n) {
      QVERIFY(!w.portItem(n)->isEnabled());
      QCOMPARE(w.portItem(n)->toolTip(), tips[n - 1]);
    }
    const Line still = Gather(host_, "u1", FRAMES_PER_SECOND / 2, 0);
    QVERIFY2(still.error.isEmpty(), qPrintable(still.error));
    QVERIFY(host_.take("u2").bytes.isEmpty());
    QVERIFY(Disconnect(w));
    QCOMPARE(w.form->windowTitle(), TITLE);
    QVERIFY2(w.portItem(2)->toolTip().startsWith("/dev/ttyUSB1"), qPrintable(w.portItem(2)->toolTip()));
    QVERIFY(w.portItem(2)->isEnabled());
    QVERIFY(w.portItem(1)->isChecked());

    ClickPortItem(w, 1);
    QCOMPARE(ask("unplug ftdi"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(w.portItem(1)->toolTip(), QStringLiteral("No serial device stands behind COM1."),
                              DEVICE_TIMEOUT_MS);
    QVERIFY(!w.portItem(1)->isEnabled());
    QVERIFY(!w.portItem(1)->isChecked());
    QVERIFY2(w.portItem(2)->toolTip().startsWith("/dev/ttyUSB1"), qPrintable(w.portItem(2)->toolTip()));
    QVERIFY(w.boxes.seen.isEmpty());
  }

  // With Reconnect Automatically checked, the adapter unplugged while
  // connected is connected again once it is back, by its serial number; the
  // other adapter, plugged in meanwhile, is not. The warning closes by itself.
  void reconnectAutomatically() {
    const auto ask = [this](const QString& request) { return host_.ask(request).value("error").toString(); };
    const std::unique_ptr<quintrel::DeviceWatch> watch = quintrel::WatchSystemDevices();
    Window w(std::function<quintrel::PortTable()>(quintrel::SystemPortTable));
    QObject::connect(watch.get(), &quintrel::DeviceWatch::devicesChanged, w.form.get(),
                     &quintrel::frmMain::devicesChanged);
    QVERIFY(w.showAndActivate());
    QVERIFY2(w.portItem(1)->toolTip().startsWith("/dev/ttyUSB0"), qPrintable(w.portItem(1)->toolTip()));
    QVERIFY(w.menuKeys(Qt::Key_P, "mnuPort", Qt::Key_A));
    QVERIFY(w.action("mnuPortReconnect")->isChecked());
    QVERIFY(host_.take("u1").error.isEmpty());
    QVERIFY(Connect(w));
    QTRY_COMPARE_WITH_TIMEOUT(w.form->windowTitle(), TITLE_CONNECTED, TITLE_TIMEOUT_MS);
    const Line before = Gather(host_, "u1", FRAMES_PER_SECOND / 2, 0);
    QVERIFY2(before.error.isEmpty(), qPrintable(before.error));

    QString otherAdapter;  // what went wrong while the other adapter was there alone
    qint64 reconnectedAfterMs = -1;
    w.boxes.whileUp = [&] {
      QSignalSpy told(watch.get(), &quintrel::DeviceWatch::devicesChanged);
      otherAdapter = ask("plug ftdi2");
      if (!otherAdapter.isEmpty()) return;
      if (!QTest::qWaitFor([&] { return Listed("/dev/ttyUSB0") && !told.isEmpty(); }, DEVICE_TIMEOUT_MS)) {
        otherAdapter = QStringLiteral("the other adapter did not come");
        return;
      }
      if (w.form->windowTitle() != TITLE || !host_.take("u2").bytes.isEmpty()) {
        otherAdapter = QStringLiteral("connected to the other adapter");
        return;
      }
      QElapsedTimer plugged;
      plugged.start();
      if (!ask("plug ftdi").isEmpty()) return;
      if (QTest::qWaitFor([&] { return w.form->windowTitle() == TITLE_CONNECTED; }, DEVICE_TIMEOUT_MS)) {
        reconnectedAfterMs = plugged.elapsed();
      }
    };
    QCOMPARE(ask("unplug ftdi"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(w.boxes.seen.size(), 1, TITLE_TIMEOUT_MS);
    QVERIFY2(otherAdapter.isEmpty(), qPrintable(otherAdapter));
    QVERIFY(reconnectedAfterMs >= 0);
    qInfo("connected again %lld ms after the adapter was plugged in", qlonglong(reconnectedAfterMs));
    QCOMPARE(w.boxes.seen[0].text, QStringLiteral("Error: Connection lost."));
    QVERIFY(!w.boxes.seen[0].answered);
    QCOMPARE(w.form->windowTitle(), TITLE_CONNECTED);
    QVERIFY2(w.portItem(2)->toolTip().startsWith("/dev/ttyUSB1"), qPrintable(w.portItem(2)->toolTip()));
    QVERIFY(w.portItem(2)->isChecked());
    QVERIFY(host_.take("u1").error.isEmpty());
    const Line again = Gather(host_, "u1", FRAMES_PER_SECOND / 2, 0);
    QVERIFY2(again.wholeFrames(START_FRAME), again.bytes.left(64).toHex(' ').constData());
    QVERIFY(host_.take("u2").bytes.isEmpty());
  }

  // The far end of ttyS1 stops taking bytes for 10 s, as one whose flow
  // control holds the line: the UART keeps what it has and the driver's queue
  // grows. The panel sees that queue and drops what waits; once the far end
  // takes bytes again it gets at most one frame's worth of old bytes (those
  // the UART itself held: no call drops them), then only the current frame.
  void stalledLine() {
    Window w(quintrel::SystemPortTable());
    QVERIFY(w.showAndActivate());
    QTest::keyClick(w.form.get(), Qt::Key_P, Qt::AltModifier);
    QMenu* menu = w.get<QMenu>("mnuPort");
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(w.portItem(3)).center());
    QVERIFY(w.portItem(3)->toolTip().startsWith("/dev/ttyS1"));
    QVERIFY(Connect(w));
    QTRY_COMPARE_WITH_TIMEOUT(w.form->windowTitle(), TITLE_CONNECTED, TITLE_TIMEOUT_MS);
    const int fd = OpenDescriptorOn("/dev/ttyS1");
    QVERIFY2(fd >= 0, "the panel holds no descriptor on the device");
    int queued = 0;
    int maxQueued = 0;
    int emptied = 0;  // times the queue went from holding bytes to none
    int samples = 0;
    int samplesQueued = 0;
    const auto sample = [&] {
      int now = 0;
      QCOMPARE(::ioctl(fd, TIOCOUTQ, &now), 0);
      emptied += queued > 0 && now == 0;
      queued = now;
      maxQueued = std::max(maxQueued, now);
      ++samples;
      samplesQueued += now > 0;
    };
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, sample);
    sampler.start(2);
    // A healthy line may report the last frame for a moment: not asserted.
    int ticks = 0;
    QObject::connect(w.timer(), &quintrel::TransmitTimer::timeout, [&ticks] { ++ticks; });
    const Line healthy = Gather(host_, "s1", FRAMES_PER_SECOND, 0);
    QVERIFY2(healthy.error.isEmpty(), qPrintable(healthy.error));
    QCOMPARE(healthy.bytes.left(healthy.frames() * START_FRAME.size()), START_FRAME.repeated(healthy.frames()));
    qInfo("healthy: %lld frames of %d ticks; TIOCOUTQ > 0 in %d of %d samples, up to %d", qlonglong(healthy.frames()),
          ticks, samplesQueued, samples, maxQueued);

    // Held for 10 s: the outputs change at once, and again shortly before
    // the end, so that what was current during the stall is old by then.
    const QByteArray during = QByteArray::fromHex("019a9a9a9a9a9a9a9a");
    const QByteArray current = QByteArray::fromHex("039a9a9a9a9a9a9a9a");
    QVERIFY(host_.ask("hold s1").isEmpty());
    QElapsedTimer held;
    held.start();
    queued = maxQueued = emptied = 0;
    QVERIFY2(QTest::qWaitFor([&] { return maxQueued > 0; }, DEVICE_TIMEOUT_MS), "TIOCOUTQ stayed 0 on a held line");
    Click(w.toggle(0));
    QCOMPARE(w.state().ctrlBits, std::uint8_t(0x01));
    QVERIFY(QTest::qWaitFor([&] { return held.elapsed() >= STALL_MS - 1000; }, STALL_MS));
    const int emptiedBefore = emptied;
    Click(w.toggle(1));
    QCOMPARE(w.state().ctrlBits, std::uint8_t(0x03));
    // Held on to the end, and until what waited of the earlier state is dropped.
    const bool dropped =
        QTest::qWaitFor([&] { return held.elapsed() >= STALL_MS && emptied > emptiedBefore; }, 2 * STALL_MS);
    sampler.stop();
    const HostChannel::Received beforeRelease = host_.take("s1");
    QVERIFY(beforeRelease.error.isEmpty());
    QVERIFY(host_.ask("release s1").isEmpty());
    qInfo("held %.1f s: TIOCOUTQ up to %d, emptied %d times", double(held.elapsed()) / 1000, maxQueued, emptied);

    QByteArray after;
    QString error;
    QVERIFY(QTest::qWaitFor(
        [&] {
          const HostChannel::Received received = host_.take("s1");
          after += received.bytes;
          error = received.error;
          return !error.isEmpty() || after.count(current) >= FRAMES_PER_SECOND;
        },
        DEVICE_TIMEOUT_MS));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const qsizetype first = after.indexOf(current);
    const QByteArray old = after.left(first);
    qInfo("after the release: %lld old bytes (%lld whole frames) before the current frame: %s", qlonglong(old.size()),
          qlonglong(old.size() / START_FRAME.size()), old.left(36).toHex(' ').constData());
    QVERIFY2(maxQueued <= START_FRAME.size(), qPrintable(QString::number(maxQueued)));  // never two frames
    QVERIFY2(dropped, "nothing waiting was dropped");
    QVERIFY2(first >= 0 && first <= START_FRAME.size(), after.left(64).toHex(' ').constData());
    QVERIFY2(START_FRAME.endsWith(old) || during.endsWith(old), old.toHex(' ').constData());
    const QByteArray rest = after.mid(first);
    const qsizetype whole = rest.size() / current.size() * current.size();
    QCOMPARE(rest.left(whole).toHex(' '), current.repeated(whole / current.size()).toHex(' '));
    QCOMPARE(w.form->windowTitle(), TITLE_CONNECTED);
    QVERIFY(w.boxes.seen.isEmpty());
    QVERIFY(Disconnect(w));
  }

  // Run as an ordinary user in no group: the adapter is root:dialout 0660.
  void permissionOutsideGroup() {
    QVERIFY2(::getuid() != 0 && !InGroup("dialout"), "run as a user outside the group dialout");
    Window w(quintrel::SystemPortTable());
    QVERIFY(w.showAndActivate());
    QVERIFY(!w.portItem(1)->isEnabled());
    const QString tip = w.portItem(1)->toolTip();
    QVERIFY2(
        tip.startsWith("/dev/ttyUSB0") && tip.contains("permission", Qt::CaseInsensitive) && tip.contains("dialout"),
        qPrintable(tip));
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
