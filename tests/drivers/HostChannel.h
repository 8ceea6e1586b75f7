#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// The guest's side of the rig's channel "rig.host": asks the host for what
// only it can do (read the far ends of the serial devices, unplug and plug a
// device) and waits for the answer with the event loop running, so the panel
// goes on ticking meanwhile. The host answers in turn: a request made while
// another waits (from a message box's loop, say) takes the answer after it.
class HostChannel {
public:
  HostChannel();
  ~HostChannel();
  HostChannel(const HostChannel&) = delete;
  HostChannel& operator=(const HostChannel&) = delete;

  // Empty when the channel is up; otherwise why not.
  const QString& problem() const { return problem_; }

  // The host's answer; it holds "error" when the request failed.
  QJsonObject ask(const QString& request);

  // What a far end ("u1", "u2", "s0", "s1") received since the last take, and
  // when each piece came there, in seconds on the host's clock.
  struct Piece {
    double at = 0;
    qsizetype size = 0;
  };
  struct Received {
    QByteArray bytes;
    std::vector<Piece> pieces;
    QString error;
  };
  Received take(const QString& farEnd);

private:
  int fd_ = -1;
  QByteArray buffer_;
  std::uint64_t asked_ = 0;                      // requests sent
  std::uint64_t answered_ = 0;                   // answers read
  std::map<std::uint64_t, QByteArray> answers_;  // read, by request, not yet taken
  QString problem_;
};
