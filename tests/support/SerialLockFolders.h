#pragma once

#include <QStringList>

// Where Qt's serial port may take its lock file for a device ("LCK..pts_3"
// for /dev/pts/3), in the order it tries them: the first it may read that
// holds the device's lock file or that it may write.
inline const QStringList SERIAL_LOCK_FOLDERS{"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                             "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
