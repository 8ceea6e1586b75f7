/*
 * Defines the lcUi category, which passes warnings and worse by default.
 */
#include "ui/Log.h"

namespace quintrel {

Q_LOGGING_CATEGORY(lcUi, "quintrel.ui", QtWarningMsg)

}  // namespace quintrel
