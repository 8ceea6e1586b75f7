#pragma once

#include <QIcon>

namespace quintrel {

// The icon every window of the program wears.
QIcon ProgramIcon();

}  // namespace quintrel
