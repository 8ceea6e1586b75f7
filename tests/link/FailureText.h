#pragma once

#include "link/PortFailure.h"

#include <QtTest>

namespace quintrel {

// A failure QCOMPARE found unexpected, told with its facts.
inline char* toString(const PortFailure& failure) { return QTest::toString(LogText(failure)); }
inline char* toString(const LineFailure& failure) {
  return QTest::toString(failure.devicePath + QStringLiteral(" \"") + failure.systemMessage + u'"');
}

}  // namespace quintrel
