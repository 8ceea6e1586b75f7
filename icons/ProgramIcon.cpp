/*
 * Builds a new QIcon from the embedded PNG resource per call.
 */
#include "icons/ProgramIcon.h"

namespace quintrel {

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/icons/quintrel.png")); }

}  // namespace quintrel
