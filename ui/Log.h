#pragma once

#include <QLoggingCategory>

// The window's log (quintrel.ui), silent but for warnings unless switched
// on: the ports it starts with, devices coming and going, the warnings it
// shows.
namespace quintrel {

Q_DECLARE_LOGGING_CATEGORY(lcUi)

}  // namespace quintrel
