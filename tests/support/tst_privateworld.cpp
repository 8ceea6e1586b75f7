#include "Pty.h"
#include "SerialLockFolders.h"

#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

// The launcher every port test runs in, seen from the machine's side: what
// runs in there sees none of the machine's pseudo-terminals, lock folders,
// processes, serial ports or sockets, leaves nothing of its own out here,
// and ends whole.
namespace {

// How the test that started a program inside ends.
enum class End { TestEnds, LauncherKilled };

const QString TOKEN = QString::number(QCoreApplication::applicationPid());

// Runs a Python script in a world of its own, the launcher started by the
// launcher command if one is given.
struct Inside {
  explicit Inside(const QString& script, const QStringList& arguments = {},
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                  QStringList launcher = {}) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setProcessEnvironment(environment);
    launcher << QStringLiteral(PRIVATE_WORLD_BIN) << QStringLiteral("python3") << QStringLiteral("-c") << script;
    process.start(launcher.takeFirst(), launcher + arguments);
    process.waitForStarted();
  }
  ~Inside() {
    process.kill();
    process.waitForFinished();
  }
  // Waits until it said a line.
  QString line() {
    (void)QTest::qWaitFor([&] { return process.canReadLine() || process.state() != QProcess::Running; }, 30000);
    return QString::fromUtf8(process.readLine()).trimmed();
  }

  QProcess process;
};

// The folders covered in there as they are here, each once, and the entry
// of each that stays in view in there: the one that holds this build, if any.
struct LockFolder {
  QString path;
  QString keptInView;
};

std::vector<LockFolder> LockFoldersHere() {
  const QString build = QFileInfo(QStringLiteral(QUINTREL_BINARY_DIR)).canonicalFilePath();
  std::vector<LockFolder> folders;
  QStringList seen;
  // The X server's folder for compiled keymaps is one of its own too.
  for (const QString& folder : SERIAL_LOCK_FOLDERS + QStringList{QStringLiteral("/var/lib/xkb")}) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || seen.contains(real)) continue;
    seen << real;
    const QString kept = build.startsWith(real + u'/') ? build.mid(real.size() + 1).section(u'/', 0, 0) : QString();
    folders.push_back({real, kept});
  }
  return folders;
}

QStringList Paths(const std::vector<LockFolder>& folders) {
  QStringList paths;
  for (const LockFolder& folder : folders) paths << folder.path;
  return paths;
}

// Programs of the machine whose command line holds the text.
QStringList ProcessesWith(const QString& text) {
  QStringList found;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toUtf8())) {
      found << pid;
    }
  }
  return found;
}

const char* const SEES = R"(
import os, socket, sys
folders, host_pty, host_pid, host_socket, token = sys.argv[1].split(":"), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
print("host pty", "seen" if os.path.exists(host_pty) else "unseen")
print("host process", "seen" if os.path.exists("/proc/" + host_pid) else "unseen")
runtime = os.environ.get("XDG_RUNTIME_DIR", "")
for folder in folders:
    print(folder, sorted(entry for entry in os.listdir(folder) if os.path.join(folder, entry) != runtime))
master, slave = os.openpty()
print("own pty", os.ttyname(slave))
print("runtime", runtime != sys.argv[6], runtime.startswith("/tmp/"), oct(os.stat(runtime).st_mode & 0o777),
      os.listdir(runtime))
for folder in folders:
    open(os.path.join(folder, "quintrel-world-inside-" + token), "w").close()
client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
try:
    client.connect("\0" + host_socket)
    print("host socket reached")
except ConnectionRefusedError:
    print("host socket refused")
)";

// The machine's serial ports with a device above them, by their nodes,
// found without opening them.
QStringList MachineSerialNodes() {
  QStringList nodes;
  for (const QFileInfo& entry : QDir(QStringLiteral("/dev")).entryInfoList(QDir::System | QDir::NoSymLinks)) {
    struct stat node {};
    if (::lstat(QFile::encodeName(entry.filePath()).constData(), &node) != 0 || !S_ISCHR(node.st_mode)) continue;
    const QString device =
        QFileInfo(QStringLiteral("/sys/dev/char/%1:%2").arg(major(node.st_rdev)).arg(minor(node.st_rdev)))
            .canonicalFilePath();
    if (device.section(u'/', -2, -2) == u"tty" && !device.startsWith(u"/sys/devices/virtual/")) {
      nodes << entry.filePath();
    }
  }
  return nodes;
}

// Each node is opened only where it is no device in there: the machine's
// own must not be reached, even with the world broken.
const char* const OPENS_SERIAL_PORTS = R"(
import errno, os, stat, sys, termios
for node in sys.argv[1:]:
    if stat.S_ISCHR(os.stat(node).st_mode):
        print(node, "a device")
        continue
    fd = os.open(node, os.O_RDWR | os.O_NONBLOCK | os.O_NOCTTY)
    try:
        termios.tcgetattr(fd)
        print(node, "a terminal")
    except termios.error as error:
        print(node, errno.errorcode[error.args[0]])
    os.close(fd)
print("/dev/serial", os.listdir("/dev/serial") if os.path.isdir("/dev/serial") else "absent")
)";

const char* const STARTS_A_SLEEPER = R"(
import signal, subprocess, sys
subprocess.Popen(["sleep", "1000." + sys.argv[1]], start_new_session=True)
print("started", flush=True)
if sys.argv[2] == "on a line":
    sys.stdin.readline()
else:
    signal.pause()
)";

const char* const ENDS = R"(
import os, signal, sys
how = sys.argv[1]
if how == "exit 3":
    sys.exit(3)
if how == "SIGUSR1":
    os.kill(os.getpid(), signal.SIGUSR1)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(5))
print("ready", flush=True)
while True:
    signal.pause()
)";

}  // namespace

class TestPrivateWorld : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) QSKIP("python3 is not installed");
  }

  void itSeesNothingOfTheMachineAndLeavesNothingHere() {
    const std::vector<LockFolder> folders = LockFoldersHere();
    Pty hostPty;
    // Something in each lock folder here that may be written, for in there to miss.
    std::vector<std::unique_ptr<QTemporaryFile>> planted;
    for (const LockFolder& folder : folders) {
      if (!QFileInfo(folder.path).isWritable()) continue;
      planted.push_back(std::make_unique<QTemporaryFile>(folder.path + QStringLiteral("/quintrel-world-XXXXXX")));
      QVERIFY(planted.back()->open());
      QVERIFY(QFile::exists(planted.back()->fileName()));  // it has a name only once asked
    }
    // A socket here in the abstract namespace, as an X display or a D-Bus bus has.
    const QByteArray socketName = "quintrel-world-" + TOKEN.toUtf8();
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, socketName.constData(), std::size_t(socketName.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(socketName.size()));
    QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&address), length), 0);
    QCOMPARE(::listen(listening, 1), 0);

    // A runtime folder here with a bus in it, as a desktop session has.
    QTemporaryDir runtime;
    QVERIFY(QFile(runtime.filePath(QStringLiteral("bus"))).open(QIODevice::WriteOnly));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    Inside inside(
        SEES,
        {Paths(folders).join(u':'), hostPty.slavePath(), TOKEN, QString::fromUtf8(socketName), TOKEN, runtime.path()},
        environment);
    QVERIFY(inside.process.waitForFinished(30000));
    ::close(listening);
    QStringList expected{"host pty unseen", "host process unseen"};
    for (const LockFolder& folder : folders) {
      expected << folder.path + (folder.keptInView.isEmpty() ? QStringLiteral(" []")
                                                             : QStringLiteral(" ['%1']").arg(folder.keptInView));
    }
    expected << "own pty /dev/pts/0"
             << "runtime True True 0o700 []"
             << "host socket refused";
    QCOMPARE(QString::fromUtf8(inside.process.readAllStandardOutput()).trimmed().split(u'\n'), expected);
    QCOMPARE(inside.process.exitCode(), 0);
    for (const LockFolder& folder : folders) {
      QVERIFY2(!QFile::exists(folder.path + QStringLiteral("/quintrel-world-inside-") + TOKEN),
               qPrintable(folder.path));
    }
  }

  // The machine's serial ports keep their names in there, but none is a
  // device nor answers as a terminal, and /dev/serial is empty; also where
  // the launcher runs as a user other than root, in a user namespace.
  void noSerialPortOfTheMachineIsReached_data() {
    QTest::addColumn<QStringList>("launcher");
    QTest::newRow("as root") << QStringList();
    QTest::newRow("as another user") << QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }

  void noSerialPortOfTheMachineIsReached() {
    QFETCH(QStringList, launcher);
    const QStringList nodes = MachineSerialNodes();
    if (nodes.isEmpty()) QSKIP("this machine has no serial port to hide");
    if (!launcher.isEmpty() && ::getuid() != 0) QSKIP("only the superuser starts the launcher as another user");
    if (!launcher.isEmpty() && QStandardPaths::findExecutable(launcher.first()).isEmpty()) QSKIP("no setpriv here");
    Inside inside(OPENS_SERIAL_PORTS, nodes, QProcessEnvironment::systemEnvironment(), launcher);
    QVERIFY(inside.process.waitForFinished(30000));
    if (inside.process.exitCode() == 77) QSKIP("the system refuses this user a world of its own");
    QStringList expected;
    for (const QString& node : nodes) expected << node + QStringLiteral(" ENOTTY");
    expected << (QFileInfo(QStringLiteral("/dev/serial")).isDir() ? "/dev/serial []" : "/dev/serial absent");
    QCOMPARE(QString::fromUtf8(inside.process.readAllStandardOutput()).trimmed().split(u'\n'), expected);
    QCOMPARE(inside.process.exitCode(), 0);
  }

  // Whatever the test leaves running ends with it, also when the launcher
  // itself is killed, as CTest does on a timeout.
  void nothingStartedInThereOutlivesIt_data() {
    QTest::addColumn<End>("end");
    QTest::newRow("the test ends") << End::TestEnds;
    QTest::newRow("the launcher is killed") << End::LauncherKilled;
  }

  void nothingStartedInThereOutlivesIt() {
    QFETCH(End, end);
    const QString sleeper = QStringLiteral("1000.") + TOKEN;
    Inside inside(STARTS_A_SLEEPER,
                  {TOKEN, end == End::TestEnds ? QStringLiteral("on a line") : QStringLiteral("never")});
    QCOMPARE(inside.line(), QStringLiteral("started"));
    QCOMPARE(ProcessesWith(sleeper).size(), 1);
    if (end == End::LauncherKilled) {
      inside.process.kill();
      QVERIFY(inside.process.waitForFinished());
      QTRY_COMPARE(ProcessesWith(sleeper), QStringList());
    } else {
      inside.process.write("end\n");
      QVERIFY(inside.process.waitForFinished());
      QCOMPARE(inside.process.exitCode(), 0);
      QCOMPARE(ProcessesWith(sleeper), QStringList());
    }
  }

  // The launcher ends as the test does, and hands it the signals it gets.
  void endsAsTheTestEnds_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("code");
    QTest::newRow("exit 3") << "exit 3" << false << 3;
    QTest::newRow("killed by SIGUSR1") << "SIGUSR1" << true << int(SIGUSR1);
    QTest::newRow("SIGTERM to the launcher") << "SIGTERM" << false << 5;
  }

  void endsAsTheTestEnds() {
    QFETCH(QString, how);
    QFETCH(bool, crashed);
    QFETCH(int, code);
    Inside inside(ENDS, {how});
    if (how == u"SIGTERM") {
      QCOMPARE(inside.line(), QStringLiteral("ready"));
      inside.process.terminate();
    }
    QVERIFY(inside.process.waitForFinished(30000));
    QCOMPARE(inside.process.exitStatus() == QProcess::CrashExit, crashed);
    QCOMPARE(inside.process.exitCode(), code);
  }

  // Where the system refuses the namespaces, here by running the launcher
  // in a user namespace where its user has no id, it says so and the test
  // does not run.
  void aRefusedWorldSkipsTheTest() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {"--user", "true"});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
      QSKIP("unshare --user cannot make a user namespace here");
    }
    QProcess refused;
    refused.start(QStringLiteral("unshare"), {"--user", PRIVATE_WORLD_BIN, "python3", "-c", "print('the test ran')"});
    QVERIFY(refused.waitForFinished(30000));
    const QString said = QString::fromUtf8(refused.readAllStandardOutput());
    QCOMPARE(refused.exitCode(), 77);
    QVERIFY2(said.startsWith(u"SKIP: "), qPrintable(said));
    QVERIFY2(!said.contains(u"the test ran"), qPrintable(said));
  }
};

QTEST_GUILESS_MAIN(TestPrivateWorld)
#include "tst_privateworld.moc"
