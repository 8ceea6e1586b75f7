/*
 * Builds the short sentences spoken after one action changes many controls, and at a slider's
 * ends. RecalledNews compares two panel states through Changes, which gathers servo and output
 * phrases in separate lists, shortens each on its own and puts servos first. Nothing is kept
 * between calls.
 */
#include "ui/PanelNews.h"

#include "core/PulseText.h"

#include <QStringList>

namespace quintrel {

namespace {

QString Width(int value) { return QString::number(PulseMicroseconds(value)); }

QString OnOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

// Bit 0 is output 1: with bits at 5, indexes 0 and 2 are on.
bool OutputOn(std::uint8_t bits, int index) { return (bits >> index & 1u) != 0; }

// The channels that changed, each with its new setting; where several
// changed and all eight now agree, one phrase for the lot.
QStringList Changes(const PanelState& before, const PanelState& after) {
  QStringList servos;
  int servosChanged = 0;
  bool servosAgree = true;
  QStringList outputs;
  int outputsChanged = 0;
  bool outputsAgree = true;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const auto channel = std::size_t(i);
    // Unchanged channels count here too: one that stayed at another value rules out the phrase for
    // all.
    servosAgree = servosAgree && after.servoPos[channel] == after.servoPos[0];
    if (after.servoPos[channel] != before.servoPos[channel]) {
      ++servosChanged;
      servos << QStringLiteral("Servo %1 %2").arg(i + 1).arg(Width(after.servoPos[channel]));
    }
    const bool on = OutputOn(after.ctrlBits, i);
    outputsAgree = outputsAgree && on == OutputOn(after.ctrlBits, 0);
    if (on != OutputOn(before.ctrlBits, i)) {
      ++outputsChanged;
      outputs << QStringLiteral("Output %1 %2").arg(i + 1).arg(OnOff(on));
    }
  }
  // A lone change keeps its channel number even where it brings the servo level with the rest:
  // seven at one value and the eighth moved to it reads "Servo 8", not "all servos".
  if (servosChanged > 1 && servosAgree) {
    servos = QStringList{QStringLiteral("all servos %1").arg(Width(after.servoPos[0]))};
  }
  if (outputsChanged > 1 && outputsAgree) {
    outputs = QStringList{QStringLiteral("all outputs %1").arg(OnOff(OutputOn(after.ctrlBits, 0)))};
  }
  return servos + outputs;
}

}  // namespace

QString StoredNews() { return QStringLiteral("Stored"); }

QString RecalledNews(const PanelState& before, const PanelState& after) {
  const QStringList changes = Changes(before, after);
  return QStringLiteral("Recalled: %1")
      .arg(changes.isEmpty() ? QStringLiteral("nothing changed") : changes.join(QStringLiteral(", ")));
}

// Whatever stood where before: the state it leaves is short to say.
QString ResetNews() { return QStringLiteral("Reset: all servos %1, all outputs off").arg(Width(SERVO_CENTER)); }

QString AtEndNews(int value, bool maximum) {
  return QStringLiteral("%1, %2").arg(Width(value), maximum ? QStringLiteral("maximum") : QStringLiteral("minimum"));
}

}  // namespace quintrel
