#pragma once

#include <QString>

namespace quintrel::names {

// The window's controls keep the names they are known by. The members of a
// control array share one name and carry their index 0..7; the port items
// carry their port number 1..4.

inline QString Member(QLatin1String array, int index) { return QStringLiteral("%1(%2)").arg(array).arg(index); }

inline QString Toggle(int index) { return Member(QLatin1String("chkCtrlBit"), index); }
inline QString Readout(int index) { return Member(QLatin1String("lblPos"), index); }
inline QString Slider(int index) { return Member(QLatin1String("fScrServo"), index); }
inline QString ServoNumber(int index) { return Member(QLatin1String("lblServo"), index); }

inline constexpr QLatin1String PORT_ITEM_PREFIX{"mnuPortCom"};

inline QString PortItem(int port) { return PORT_ITEM_PREFIX + QString::number(port); }
inline bool IsPortItem(const QString& objectName) { return objectName.startsWith(PORT_ITEM_PREFIX); }

}  // namespace quintrel::names
