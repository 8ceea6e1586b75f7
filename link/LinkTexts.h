/*
 * User-visible texts for the connect item, the window title and the message boxes, one shared
 * object each.
 */
#pragma once

#include <QString>

namespace quintrel {

inline const QString CONNECT_CAPTION = QStringLiteral("&Connect");
inline const QString DISCONNECT_CAPTION = QStringLiteral("&Disconnect");
// The trailing space separates the name from a suffix, as in "Quintrel [Connected]".
inline const QString TITLE_DISCONNECTED = QStringLiteral("Quintrel ");
inline const QString TITLE_CONNECTED_SUFFIX = QStringLiteral("[Connected]");
inline const QString MESSAGE_TITLE = QStringLiteral("Quintrel Demo");
inline const QString MESSAGE_CONNECT_FAILED = QStringLiteral("Error: Could not connect.");
inline const QString MESSAGE_CONNECTION_LOST = QStringLiteral("Error: Connection lost.");

}  // namespace quintrel
