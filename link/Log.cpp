/*
 * Defines three logging categories that stay silent below warning level by default.
 */
#include "link/Log.h"

namespace quintrel {

Q_LOGGING_CATEGORY(lcLink, "quintrel.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcProbe, "quintrel.probe", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTick, "quintrel.tick", QtWarningMsg)

}  // namespace quintrel
