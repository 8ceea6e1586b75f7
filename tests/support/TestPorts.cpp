/*
 * Fills the port table entry by entry, numbering paths and names from 1 while the arrays count
 * from 0.
 */
#include "TestPorts.h"

TestPorts::TestPorts(const Behind4& behind) {
  for (int n = 0; n < quintrel::PORT_COUNT; ++n) {
    const QString missing = QStringLiteral("/dev/quintrel-missing-%1").arg(n + 1);
    switch (behind[n]) {
      case Behind::Free:
      case Behind::Held:
        if constexpr (!Pty::available()) {
          table[n] = {missing, {}};
          break;
        }
        ptys[n] = std::make_unique<Pty>();
        table[n] = {ptys[n]->slavePath(), QStringLiteral("pseudo-terminal %1").arg(n + 1)};
        if (behind[n] == Behind::Held) {
          // The holder opens the slave by path, so the pseudo-terminal must exist first.
          holders[n] = std::make_unique<PortHolder>(table[n].devicePath);
        }
        break;
      case Behind::Missing: table[n] = {missing, {}}; break;
      // The entry keeps its default, unlike Missing, which names a path.
      case Behind::Nothing: break;
    }
  }
}
