#pragma once

#include <QLoggingCategory>

// The link's log, silent but for warnings unless switched on, e.g.
// QT_LOGGING_RULES="quintrel.*=true": connecting, disconnecting, the line
// (quintrel.link), the start-up probe and its retries (quintrel.probe) and
// the transmit cycle, which says nothing while the line is healthy
// (quintrel.tick).
namespace quintrel {

Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcProbe)
Q_DECLARE_LOGGING_CATEGORY(lcTick)

}  // namespace quintrel
