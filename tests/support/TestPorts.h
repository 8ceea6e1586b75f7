#pragma once

#include "PortHolder.h"
#include "Pty.h"

#include "link/PortTable.h"

#include <QMetaType>

#include <array>
#include <memory>

// What stands behind a COM port in a test's table.
enum class Behind { Free, Missing, Held, Nothing };
using Behind4 = std::array<Behind, quintrel::PORT_COUNT>;
inline constexpr Behind4 ALL_FREE{Behind::Free, Behind::Free, Behind::Free, Behind::Free};
Q_DECLARE_METATYPE(Behind4)

// A test's own COM1..COM4: pseudo-terminals (held by another program where
// asked), paths where no device is, or no entry at all. Where there are no
// pseudo-terminals, a free or held port is a missing one; tests that need
// the far end skip there.
struct TestPorts {
  explicit TestPorts(const Behind4& behind);

  quintrel::PortTable table;
  std::array<std::unique_ptr<Pty>, quintrel::PORT_COUNT> ptys;
  std::array<std::unique_ptr<PortHolder>, quintrel::PORT_COUNT> holders;
};

// COM1 alone, on the given device.
inline quintrel::PortTable OnlyCom1(const QString& devicePath) {
  return quintrel::PortTable{quintrel::PortEntry{devicePath, {}}, {}, {}, {}};
}
