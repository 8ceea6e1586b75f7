/*
 * Builds one line of text from a failure: the reason's name first, then name="value" pairs for the
 * facts that are set, separated by spaces.
 */
#include "link/PortFailure.h"

#include <QMetaEnum>
#include <QStringList>

namespace quintrel {

namespace {

template <typename Enum>
QString NameOf(Enum value) {
  // Needs an enum registered with Qt's meta-object system; a value without a key gives an empty
  // string.
  return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

}  // namespace

QString LogText(const PortFailure& failure) {
  using Reason = PortFailure::Reason;
  QStringList facts{NameOf(failure.reason)};
  const auto add = [&](const char* name, const QString& value) {
    if (!value.isEmpty()) {
      facts << QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), value);
    }
  };
  if (failure.port != 0) add("port", QStringLiteral("COM%1").arg(failure.port));
  add("device", failure.devicePath);
  add("system", failure.systemMessage);
  if (failure.serialError != QSerialPort::NoError) add("serialError", NameOf(failure.serialError));
  add("lockFile", failure.lockFile);
  add("lockFolder", failure.lockFolder);
  if (failure.pid != 0) add("pid", QString::number(failure.pid));
  add("process", failure.processName);
  // noClaim and settingsFault hold a valid enumerator even when nobody set them, so the reason
  // decides whether they appear.
  if (failure.reason == Reason::LockFileNoClaim) add("noClaim", NameOf(failure.noClaim));
  if (failure.reason == Reason::BadSettings) {
    add("settings", failure.settings);
    add("fault", NameOf(failure.settingsFault));
  }
  add("group", failure.ownerGroup);
  add("owner", failure.owner);
  return facts.join(u' ');
}

}  // namespace quintrel
