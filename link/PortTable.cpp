#include "link/PortTable.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace quintrel {

namespace {

// Compares names with runs of digits taken as numbers.
bool NaturalLess(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype endA = i;
      qsizetype endB = j;
      while (endA < a.size() && a[endA].isDigit()) ++endA;
      while (endB < b.size() && b[endB].isDigit()) ++endB;
      // Skip leading zeros, then the longer run is the larger number.
      while (i < endA - 1 && a[i] == u'0') ++i;
      while (j < endB - 1 && b[j] == u'0') ++j;
      const qsizetype lengthA = endA - i;
      const qsizetype lengthB = endB - j;
      if (lengthA != lengthB) {
        return lengthA < lengthB;
      }
      const int order = QStringView(a).mid(i, lengthA).compare(QStringView(b).mid(j, lengthB));
      if (order != 0) {
        return order < 0;
      }
      i = endA;
      j = endB;
    } else {
      if (a[i] != b[j]) {
        return a[i] < b[j];
      }
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

bool LooksUsb(const QSerialPortInfo& info) {
  const QString name = info.portName();
  return info.hasVendorIdentifier() || name.startsWith(u"ttyUSB") || name.startsWith(u"ttyACM");
}

}  // namespace

PortTable ChoosePorts(std::vector<PortCandidate> candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const PortCandidate& a, const PortCandidate& b) {
    if (a.usb != b.usb) {
      return a.usb;
    }
    return NaturalLess(a.devicePath, b.devicePath);
  });
  PortTable table;
  for (std::size_t n = 0; n < table.size() && n < candidates.size(); ++n) {
    table[n] = {candidates[n].devicePath, candidates[n].description};
  }
  return table;
}

PortTable SystemPortTable() {
#ifdef Q_OS_WIN
  PortTable table;
  for (int n = 1; n <= PORT_COUNT; ++n) {
    const QString name = QStringLiteral("COM%1").arg(n);
    table[n - 1] = {name, QSerialPortInfo(name).description()};
  }
  return table;
#else
  std::vector<PortCandidate> candidates;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    QString description = info.description();
    if (description.isEmpty()) {
      description = info.manufacturer();
    }
    candidates.push_back({info.systemLocation(), description, LooksUsb(info)});
  }
  return ChoosePorts(std::move(candidates));
#endif
}

}  // namespace quintrel
