/*
 * Talks to the rig's host in lines over a virtio port: each request is one line of text, each
 * answer one line of JSON. The constructor finds and opens the port, ask sends a request and polls
 * for its answer while events go on being handled, and take builds on ask to fetch what a far end
 * received. Requests and answers are paired by counting both, so their order is all that links
 * them.
 */
#include "HostChannel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char PORT_NAME[] = "rig.host";
// Only tells a lost host from a slow one.
constexpr int ANSWER_TIMEOUT_MS = 180000;

QString PortPath() {
  const QDir ports(QStringLiteral("/sys/class/virtio-ports"));
  for (const QString& port : ports.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(ports.filePath(port + QStringLiteral("/name")));
    if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == PORT_NAME) {
      return QStringLiteral("/dev/") + port;
    }
  }
  return {};
}

}  // namespace

HostChannel::HostChannel() {
  const QString path = PortPath();
  if (path.isEmpty()) {
    problem_ = QStringLiteral("no virtio port named %1: not in the rig's guest").arg(PORT_NAME);
    return;
  }
  // Without O_NONBLOCK a read with nothing to fetch would hold up the event loop that ask keeps
  // running.
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    problem_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
}

HostChannel::~HostChannel() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

QJsonObject HostChannel::ask(const QString& request) {
  if (fd_ < 0) {
    return {{"error", problem_}};
  }
  QByteArray line = request.toUtf8() + '\n';
  const std::uint64_t mine = asked_++;
  bool failed = false;
  const auto answered = [&] {
    while (!line.isEmpty()) {
      const ssize_t written = ::write(fd_, line.constData(), std::size_t(line.size()));
      if (written <= 0) {
        failed = written < 0 && errno != EAGAIN && errno != EINTR;
        return failed;
      }
      line.remove(0, written);
    }
    char chunk[65536];
    for (;;) {
      const ssize_t got = ::read(fd_, chunk, sizeof chunk);
      if (got <= 0) {
        failed = got < 0 && errno != EAGAIN && errno != EINTR;
        break;
      }
      buffer_.append(chunk, got);
    }
    for (qsizetype end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n')) {
      // Any answer is kept under its number, so a nested ask may read the line its outer one waits
      // for.
      answers_[answered_++] = buffer_.left(end);
      buffer_.remove(0, end + 1);
    }
    return failed || answers_.count(mine) != 0;
  };
  // The lambda also returns true on a failed read or write, to end the wait at once, so failed is
  // checked as well.
  if (!QTest::qWaitFor(answered, ANSWER_TIMEOUT_MS) || failed) {
    return {{"error", QStringLiteral("no answer from the host to \"%1\"").arg(request)}};
  }
  const QByteArray answer = answers_[mine];
  answers_.erase(mine);
  return QJsonDocument::fromJson(answer).object();
}

HostChannel::Received HostChannel::take(const QString& farEnd) {
  const QJsonObject answer = ask(QStringLiteral("take ") + farEnd);
  Received received;
  received.error = answer.value("error").toString();
  for (const QJsonValue& chunk : answer.value("chunks").toArray()) {
    // A chunk is a pair of time and hex text: [1.5, "009a"] adds two bytes and a piece {1.5, 2}.
    const QByteArray bytes = QByteArray::fromHex(chunk[1].toString().toLatin1());
    received.bytes += bytes;
    received.pieces.push_back({chunk[0].toDouble(), bytes.size()});
  }
  return received;
}
