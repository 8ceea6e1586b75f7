// Windows: no pseudo-terminals and no flock(). Tests that need them skip
// before they get here; reaching one is a fault in the test.
#include "PortHolder.h"
#include "Pty.h"

namespace {
[[noreturn]] void Unavailable(const char* what) { qFatal("%s: not on this platform", what); }
}  // namespace

Pty::Pty() { Unavailable("Pty"); }
const QString& Pty::slavePath() const { Unavailable("Pty"); }
int Pty::slaveFd() const { Unavailable("Pty"); }
QByteArray Pty::readAvailable() { Unavailable("Pty"); }
QByteArray Pty::read(qsizetype, std::chrono::milliseconds) { Unavailable("Pty"); }
void Pty::closeMaster() { Unavailable("Pty"); }

PortHolder::PortHolder(const QString&) { Unavailable("PortHolder"); }
PortHolder::~PortHolder() = default;
