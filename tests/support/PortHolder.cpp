/*
 * Takes the device's lock for the object's lifetime; closing the descriptor releases it.
 */
#include "PortHolder.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

PortHolder::PortHolder(const QString& devicePath) {
  fd_ = ::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the test.
  if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    qFatal("could not hold %s: %s", qPrintable(devicePath), std::strerror(errno));
  }
}

PortHolder::~PortHolder() { ::close(fd_); }
