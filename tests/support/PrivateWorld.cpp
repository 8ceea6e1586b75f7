// quintrel-private-world [--as-root] COMMAND [ARGUMENTS...]
//
// Runs a test in a world of its own, so that other copies of the suite,
// other panels and other serial programs on this machine cannot reach its
// ports, nor it theirs, and nothing it starts outlives it:
// - pseudo-terminals of its own: a new devpts instance on /dev/pts, whose
//   multiplexer is /dev/ptmx, so the pty numbers it gets are its own;
// - lock folders of its own: an empty tmpfs over each folder where the
//   panel or the serial library looks for lock files, /tmp and /var/tmp
//   among them (the build and source folders there stay in view);
// - processes of its own: a PID namespace, whose first process ends them
//   all when the test ends or when this launcher is killed;
// - a network of its own, loopback only: its X displays and D-Bus buses,
//   whose abstract sockets live in the network namespace, are its own;
// - a runtime folder of its own (XDG_RUNTIME_DIR), and an empty
//   /run/user/UID: programs keep sockets there named by the display's
//   number, which is the same in every world (the accessibility bus falls
//   back to the user's ~/.cache without one);
// - a folder of its own for the X server's compiled keymaps, which are
//   named by the display's number too;
// - none of the machine's serial ports: an empty file of its own over each
//   of their nodes in /dev, and an empty /dev/serial. The listing still
//   finds their ttys in sysfs, but an open reaches no device, and whatever
//   is asked of a terminal there fails (ENOTTY).
// It is a launcher rather than a step in each test's main() so that the
// namespaces are entered before the test program exists, let alone starts
// a thread, whatever the test is written in (C++, shell, Python), and so
// that whatever the test starts is in there with it. Where the system
// refuses the namespaces it says so and exits 77, which the suite counts as
// skipped: no test runs unprotected. With --as-root, a test that mounts
// things itself runs as the root of its world where its user is not root.
#include "PrivateWorld.h"

#include "link/DevicePlatform.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/major.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int SKIPPED = 77;
constexpr int FORWARDED[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

bool inUserNamespace = false;
pid_t firstProcess = 0;

[[noreturn]] void Refuse(const std::string& why) {
  std::printf("SKIP: this test runs only in a world of its own, which the system refused: %s\n", why.c_str());
  std::fflush(stdout);
  _exit(SKIPPED);
}

void Check(bool done, const std::string& what) {
  if (!done) Refuse(what + ": " + std::strerror(errno));
}

bool WriteFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (fd >= 0) ::close(fd);
  return written;
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

bool Under(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Mount, PID and network namespaces. For anyone but the superuser they come
// with a user namespace, in which the user keeps their own ids, so that the
// test runs as them, or becomes its root.
void Unshare(bool asRoot) {
  constexpr int spaces = CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWNET;
  if (::unshare(spaces) == 0) return;
  const std::string uid = std::to_string(::getuid());
  const std::string gid = std::to_string(::getgid());
  Check(::unshare(CLONE_NEWUSER | spaces) == 0, "unshare");
  Check(WriteFile("/proc/self/setgroups", "deny") &&
            WriteFile("/proc/self/uid_map", (asRoot ? "0" : uid) + ' ' + uid + " 1") &&
            WriteFile("/proc/self/gid_map", (asRoot ? "0" : gid) + ' ' + gid + " 1"),
        "mapping its user into a user namespace");
  inUserNamespace = true;
}

void OwnProcessList() {
  Check(::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0, "mounting its own /proc");
}

void OwnPseudoTerminals() {
  std::string options = "newinstance,ptmxmode=0666,mode=0620";
  if (const group* tty = inUserNamespace ? nullptr : ::getgrnam("tty")) {
    options += ",gid=" + std::to_string(tty->gr_gid);
  }
  Check(::mount("devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC, options.c_str()) == 0,
        "mounting its own /dev/pts");
  Check(::mount("/dev/pts/ptmx", "/dev/ptmx", nullptr, MS_BIND, nullptr) == 0, "binding /dev/ptmx to its own");
}

struct Folder {
  std::string path;  // real path: /var/lock is often /run/lock
  struct stat status {};
  int original = -1;  // the machine's folder, still reachable once covered
};

std::vector<Folder> LockFolders() {
  std::vector<std::string> paths;
  for (const QString& folder :
       quintrel::platform::LockDirectories() + quintrel::platform::SerialLibraryLockDirectories()) {
    const std::string real = RealPath(QFile::encodeName(folder).toStdString());
    if (!real.empty()) paths.push_back(real);
  }
  std::sort(paths.begin(), paths.end());  // a folder before those inside it
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<Folder> folders;
  for (const std::string& path : paths) {
    Folder folder{path};
    folder.original = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    Check(folder.original >= 0 && ::fstat(folder.original, &folder.status) == 0, "opening " + path);
    folders.push_back(folder);
  }
  return folders;
}

// An empty tmpfs with the folder's own mode and owner, so that the serial
// library chooses among the folders as it would on this machine. What the
// test needs that lies inside (its build folder under /tmp, say) is bound
// back in.
void Cover(const Folder& folder, const std::vector<std::string>& keep) {
  const char* path = folder.path.c_str();
  if (::access(path, F_OK) != 0) {  // hidden by the cover of a folder above it
    Check(::mkdir(path, 0700) == 0, std::string("making ") + path);
  }
  char options[96];
  std::snprintf(options, sizeof options, "mode=%o", unsigned(folder.status.st_mode & 07777));
  if (!inUserNamespace) {
    const std::size_t used = std::strlen(options);
    std::snprintf(options + used, sizeof options - used, ",uid=%u,gid=%u", unsigned(folder.status.st_uid),
                  unsigned(folder.status.st_gid));
  }
  Check(::mount("quintrel-private", path, "tmpfs", MS_NOSUID | MS_NODEV, options) == 0,
        std::string("covering ") + path);
  std::vector<std::string> shown;
  for (const std::string& kept : keep) {
    if (!Under(kept, folder.path)) continue;
    const std::string top = kept.substr(0, kept.find('/', folder.path.size() + 1));
    const std::string name = top.substr(folder.path.size() + 1);
    struct stat status {};
    if (std::find(shown.begin(), shown.end(), top) != shown.end() ||
        ::fstatat(folder.original, name.c_str(), &status, 0) != 0) {
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      Check(::mkdir(top.c_str(), status.st_mode & 07777) == 0, "making " + top);
    } else {
      const int fd = ::open(top.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      Check(fd >= 0, "making " + top);
      ::close(fd);
    }
    const std::string from = "/proc/self/fd/" + std::to_string(folder.original) + '/' + name;
    Check(::mount(from.c_str(), top.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0, "keeping " + top + " in view");
    shown.push_back(top);
  }
}

// A folder of the machine's, where it is there, as an empty one.
void CoverIfThere(const std::string& path) {
  Folder folder{path};
  folder.original = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder.original >= 0) {
    Check(::fstat(folder.original, &folder.status) == 0, "opening " + path);
    Cover(folder, {});
    ::close(folder.original);
  }
}

// The desktop session's runtime folder, its session bus among what is in
// there, is covered too.
void OwnRuntimeFolder() {
  CoverIfThere("/run/user/" + std::to_string(::getuid()));
  char own[] = "/tmp/runtime-XXXXXX";
  Check(::mkdtemp(own) != nullptr, "making its runtime folder");
  ::setenv("XDG_RUNTIME_DIR", own, 1);
}

// The X server compiles its keymap into a file named by the display's
// number, which is the same in every world: each world has its own folder
// for it, or one server removes another's keymap before it is read.
void OwnKeymapFolder() { CoverIfThere("/var/lib/xkb"); }

// A node of the machine's serial ports: a tty with a device above it, or a
// virtual one but for the consoles and /dev/tty, /dev/console, /dev/ptmx
// (Bluetooth, gadget, null-modem ports are virtual too).
bool SerialPortNode(const struct stat& node) {
  if (!S_ISCHR(node.st_mode)) return false;
  const unsigned kind = major(node.st_rdev);
  const std::string sysfs = "/sys/dev/char/" + std::to_string(kind) + ':' + std::to_string(minor(node.st_rdev));
  const std::string device = RealPath(sysfs);  // .../tty/ttyS0
  const std::size_t name = device.rfind('/');
  if (name == std::string::npos || name < 4 || device.compare(name - 4, 5, "/tty/") != 0) return false;
  return !device.starts_with("/sys/devices/virtual/") || (kind != TTY_MAJOR && kind != TTYAUX_MAJOR);
}

std::vector<std::string> SerialPortNodes() {
  std::vector<std::string> nodes;
  DIR* dev = ::opendir("/dev");
  Check(dev != nullptr, "listing /dev");
  while (const dirent* entry = ::readdir(dev)) {
    struct stat node {};
    if (::fstatat(::dirfd(dev), entry->d_name, &node, AT_SYMLINK_NOFOLLOW) == 0 && SerialPortNode(node)) {
      nodes.push_back(std::string("/dev/") + entry->d_name);
    }
  }
  ::closedir(dev);
  return nodes;
}

// Each node is covered by an empty file with its mode and owner, on a
// tmpfs of one page that goes with the world: what a test writes there
// reaches nothing and cannot grow, and a chmod there changes no node of
// the machine's, as it would through a bind of /dev/null.
void HideSerialPorts() {
  CoverIfThere("/dev/serial");
  const std::vector<std::string> nodes = SerialPortNodes();
  if (nodes.empty()) return;
  char covers[] = "/tmp/serial-covers-XXXXXX";
  Check(::mkdtemp(covers) != nullptr, "making a folder for the serial ports' covers");
  Check(::mount("quintrel-no-serial", covers, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=700,size=4k") == 0,
        "mounting the serial ports' covers");
  for (const std::string& node : nodes) {
    struct stat status {};
    Check(::stat(node.c_str(), &status) == 0, "looking at " + node);
    const std::string cover = covers + node.substr(node.rfind('/'));
    const int fd = ::open(cover.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777);
    Check(fd >= 0 && ::fchmod(fd, status.st_mode & 07777) == 0 &&
              (inUserNamespace || ::fchown(fd, status.st_uid, status.st_gid) == 0),
          "making a cover for " + node);
    ::close(fd);
    Check(::mount(cover.c_str(), node.c_str(), nullptr, MS_BIND, nullptr) == 0, "covering " + node);
  }
  Check(::umount2(covers, MNT_DETACH) == 0 && ::rmdir(covers) == 0, "putting the serial ports' covers away");
}

void LoopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = short(request.ifr_flags | IFF_UP);
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (fd >= 0) ::close(fd);
  Check(up, "bringing its loopback up");
}

std::vector<std::string> KeptInView(const char* command) {
  std::vector<std::string> keep{RealPath(QUINTREL_SOURCE_DIR), RealPath(QUINTREL_BINARY_DIR)};
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) != nullptr) keep.push_back(RealPath(cwd));
  if (std::strchr(command, '/') != nullptr) keep.push_back(RealPath(command));
  keep.erase(std::remove(keep.begin(), keep.end(), std::string()), keep.end());
  return keep;
}

void SetUpWorld(const char* command) {
  const std::vector<std::string> keep = KeptInView(command);
  char cwd[PATH_MAX] = {};
  (void)!::getcwd(cwd, sizeof cwd);
  OwnProcessList();
  OwnPseudoTerminals();
  const std::vector<Folder> folders = LockFolders();
  for (const Folder& folder : folders) {
    Cover(folder, keep);
  }
  // The test's temporary folder, where it lay in one of them, is an empty one of its own.
  const char* temporary = std::getenv("TMPDIR");
  if (temporary != nullptr && ::access(temporary, F_OK) != 0 &&
      std::any_of(folders.begin(), folders.end(), [&](const Folder& f) { return Under(temporary, f.path); })) {
    const std::string path = temporary;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
    Check(::mkdir(temporary, 0700) == 0, std::string("making ") + temporary);
  }
  for (const Folder& folder : folders) {
    ::close(folder.original);
  }
  HideSerialPorts();  // its covers are made in its own /tmp
  OwnRuntimeFolder();
  OwnKeymapFolder();
  LoopbackUp();
  (void)!::chdir(cwd);  // the folder as it is seen from in here, where it is kept in view
  ::setenv(PRIVATE_WORLD_MARK, MountNamespace().c_str(), 1);
}

// The PID namespace's first process: sets up the world, starts the test,
// sends it the signals the launcher gets, reaps whatever the test leaves
// orphaned, and ends with the test. Its end ends every other process in
// the namespace.
[[noreturn]] void RunFirstProcess(char* command[], int launcherAlive, int report, const sigset_t& testMask) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  pollfd alive{launcherAlive, POLLIN, 0};
  if (::poll(&alive, 1, 0) != 0) _exit(1);  // the launcher is gone already
  SetUpWorld(command[0]);
  sigset_t waited;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  for (const int signal : FORWARDED) sigaddset(&waited, signal);
  ::sigprocmask(SIG_BLOCK, &waited, nullptr);
  const pid_t test = ::fork();
  Check(test >= 0, "fork");
  if (test == 0) {
    ::sigprocmask(SIG_SETMASK, &testMask, nullptr);
    ::execvp(command[0], command);
    std::fprintf(stderr, "quintrel-private-world: %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  for (bool ended = false; !ended;) {
    const int signal = ::sigwaitinfo(&waited, nullptr);
    if (signal == SIGCHLD) {
      int one = 0;
      for (pid_t gone; (gone = ::waitpid(-1, &one, WNOHANG)) > 0;) {
        if (gone == test) {
          status = one;
          ended = true;
        }
      }
    } else if (signal > 0) {
      ::kill(test, signal);
    }
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    (void)!::write(report, &signal, sizeof signal);
    _exit(128 + signal);
  }
  _exit(WEXITSTATUS(status));
}

void Forward(int signal) {
  if (firstProcess > 0) ::kill(firstProcess, signal);
}

[[noreturn]] void EndAsKilledBy(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  _exit(128 + signal);
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool asRoot = argc > 1 && std::strcmp(argv[1], "--as-root") == 0;
  char** command = argv + (asRoot ? 2 : 1);
  if (*command == nullptr) {
    std::fprintf(stderr, "usage: %s [--as-root] COMMAND [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  Unshare(asRoot);
  Check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "making its mounts private");
  int alive[2] = {-1, -1};
  int report[2] = {-1, -1};
  Check(::pipe2(alive, O_CLOEXEC) == 0 && ::pipe2(report, O_CLOEXEC) == 0, "pipe2");
  sigset_t forwarded;
  sigset_t original;
  sigemptyset(&forwarded);
  for (const int signal : FORWARDED) sigaddset(&forwarded, signal);
  ::sigprocmask(SIG_BLOCK, &forwarded, &original);
  firstProcess = ::fork();
  Check(firstProcess >= 0, "fork");
  if (firstProcess == 0) {
    ::close(alive[1]);
    ::close(report[0]);
    RunFirstProcess(command, alive[0], report[1], original);
  }
  ::close(alive[0]);
  ::close(report[1]);
  struct sigaction forward {};
  forward.sa_handler = Forward;
  sigemptyset(&forward.sa_mask);
  for (const int signal : FORWARDED) ::sigaction(signal, &forward, nullptr);
  ::sigprocmask(SIG_SETMASK, &original, nullptr);
  int status = 0;
  while (::waitpid(firstProcess, &status, 0) < 0 && errno == EINTR) {
  }
  int killedBy = 0;
  if (::read(report[0], &killedBy, sizeof killedBy) == ssize_t(sizeof killedBy)) EndAsKilledBy(killedBy);
  if (WIFSIGNALED(status)) EndAsKilledBy(WTERMSIG(status));
  // Without the exit handlers: this process's new processes would go into the
  // PID namespace that ended with its first process, where none can start
  // any more, and a sanitizer's leak check starts one.
  _exit(WEXITSTATUS(status));
}
