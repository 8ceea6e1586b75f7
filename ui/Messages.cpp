/*
 * Words the texts of the user interface: captions, tips, warnings and short news. Many functions
 * only fill in a translated pattern; the choices lie in port failures, pose files and changes of
 * the panel. For a port, ReasonText() gives the bare reason, OpenFailure() adds the device and
 * what to do about it, PortProblem() says the same in short, and ConnectFailedDetails() joins
 * these into the text for a failed connect. Nothing here keeps state, so the functions may be
 * called in any order.
 */
#include "ui/Messages.h"

#include "core/PoseList.h"
#include "core/PulseText.h"
#include "core/ServoLimits.h"
#include "link/SerialPortError.h"
#include "ui/PoseFile.h"

#include <QFileInfo>
#include <QStringList>

namespace quintrel {

namespace {

// Windows' reasons end in a full stop already; others get one.
QString AsSentence(const QString& text) { return text.endsWith(u'.') ? text : text + u'.'; }

// A udev rule that hands the device to the group most systems keep for
// serial ports.
QString UdevRuleFor(const QString& devicePath) {
  // A rule matches the device's name without its folder: /dev/ttyUSB0 gives KERNEL=="ttyUSB0".
  // Mode 0660 lets the owner and the group read and write, and nobody else.
  return QStringLiteral("KERNEL==\"%1\", GROUP=\"dialout\", MODE=\"0660\"").arg(QFileInfo(devicePath).fileName());
}

// A servo's value is not what the user reads: the news gives the pulse width in microseconds that
// PulseMicroseconds() makes of it.
QString Width(int value) { return QString::number(PulseMicroseconds(value)); }

// The shift binds tighter than the mask, so the wanted bit is moved to the bottom first: with bits
// 101, indexes 0 and 2 are on and index 1 is off.
bool OutputOn(std::uint8_t bits, int index) { return (bits >> index & 1u) != 0; }

}  // namespace

QString Messages::WindowTitle() { return tr("Quintrel"); }
// The space at the end belongs to the text: TitleConnected() puts its bracket straight behind it.
QString Messages::TitleDisconnected() { return tr("Quintrel "); }
QString Messages::TitleConnected() { return TitleDisconnected() + tr("[Connected]"); }
QString Messages::FileMenu() { return tr("&File"); }
QString Messages::ExitItem() { return tr("E&xit"); }
QString Messages::PortMenu() { return tr("&Port"); }
// PortName() and ConnectFailedDetails() compare this text with a device path to see whether the
// device has the item's own name. A translation that changes it would end that match.
QString Messages::PortItem(int port) { return tr("COM%1").arg(port); }
QString Messages::ConnectCaption() { return tr("&Connect"); }
QString Messages::DisconnectCaption() { return tr("&Disconnect"); }
QString Messages::ReconnectItem() { return tr("Reconnect &Automatically"); }
QString Messages::SpeedLimitMenu() { return tr("Speed &Limit"); }
QString Messages::SpeedLimitOff() { return tr("&Off"); }
QString Messages::SpeedLimitItem(int usPerSecond) { return tr("%1 µs/s").arg(usPerSecond); }
QString Messages::ParkItem() { return tr("&Park and Disconnect"); }
QString Messages::OutputsHeading() { return tr("Control Outputs"); }
QString Messages::ServosHeading() { return tr("Servos"); }
QString Messages::OutputName(int number) { return tr("Output %1").arg(number); }
QString Messages::ServoName(int number) { return tr("Servo %1").arg(number); }
QString Messages::ReadoutPlaceholder() { return tr("9999"); }
QString Messages::StoreCaption() { return tr("Store"); }
QString Messages::StoreTip() { return tr("Store current settings"); }
QString Messages::RecallCaption() { return tr("Recall"); }
QString Messages::RecallTip() { return tr("Recall stored settings"); }
QString Messages::ResetCaption() { return tr("Reset All"); }
QString Messages::ResetTip() { return tr("Center servos and clear outputs"); }

QString Messages::PortTip(const PortEntry& entry) {
  if (entry.devicePath.isEmpty()) {
    return tr("No serial device");
  }
  // Without a description the path stands alone, so that no colon is left with nothing behind it.
  if (entry.description.isEmpty()) {
    return entry.devicePath;
  }
  // Both texts go in with one arg() call, which fills the places at the same time: a %2 inside the
  // path is then not mistaken for the place of the description.
  return tr("%1: %2").arg(entry.devicePath, entry.description);
}

namespace {

// What the link found, in the words of a sentence's middle, without the
// device it is about.
QString ReasonText(const PortFailure& failure) {
  using Reason = PortFailure::Reason;
  using NoClaim = PortFailure::NoClaim;
  using Fault = PortFailure::SettingsFault;
  // There is no default, so that a compiler can warn when a new reason is added without a case.
  // The inner switches follow the same pattern.
  switch (failure.reason) {
    case Reason::NoSuchPort: return Messages::tr("there is no port COM%1").arg(failure.port);
    // Already a full sentence, with a capital and a full stop, unlike its neighbours: it can be
    // shown without a device path before it, and AsSentence() would add no second stop.
    case Reason::NoDevice: return Messages::tr("No serial device stands behind COM%1.").arg(failure.port);
    case Reason::Flocked: return Messages::tr("another program has it locked");
    case Reason::OpenExclusively: return Messages::tr("another program has it open exclusively");
    case Reason::LockedByProcess: return Messages::tr("the device is locked by process %1").arg(failure.pid);
    // A file that cannot be read proves nothing either way, so the text says only that the device
    // may be held.
    case Reason::LockFileUnreadable:
      return Messages::tr("the lock file %1 cannot be read (%2), so another program may hold the device")
          .arg(failure.lockFile, failure.systemMessage);
    case Reason::LockFileNoClaim: {
      QString what;
      switch (failure.noClaim) {
        case NoClaim::Directory: what = Messages::tr("it is a directory"); break;
        case NoClaim::Link: what = Messages::tr("it is a symbolic link"); break;
        case NoClaim::Pipe: what = Messages::tr("it is a named pipe"); break;
        case NoClaim::Socket: what = Messages::tr("it is a socket"); break;
        case NoClaim::Device: what = Messages::tr("it is a device"); break;
        case NoClaim::Empty: what = Messages::tr("it is empty"); break;
        case NoClaim::NoProcess: what = Messages::tr("it names no process"); break;
      }
      return Messages::tr("the lock file %1 is not a lock file another program could have made (%2): remove it")
          .arg(failure.lockFile, what);
    }
    // The process is given by number with its name in brackets, as in 4321 (term), or by the bare
    // number when the name is empty.
    case Reason::LockFileIdle:
      return Messages::tr(
                 "the lock file %1 names process %2, which does not have the device open: if that program does "
                 "not use the port, remove the lock file")
          .arg(failure.lockFile, failure.processName.isEmpty()
                                     ? QString::number(failure.pid)
                                     : Messages::tr("%1 (%2)").arg(failure.pid).arg(failure.processName));
    case Reason::LockFileNotCreated:
      return Messages::tr("the lock file %1 could not be created: %2").arg(failure.lockFile, failure.systemMessage);
    // An empty lockFolder means that there is no folder to name, and the brackets say so;
    // otherwise they hold the folder and the system's message about it.
    case Reason::NoLockFolder:
      return Messages::tr("the lock file %1 could not be created: no lock folder may be written (%2)")
          .arg(failure.lockFile, failure.lockFolder.isEmpty()
                                     ? Messages::tr("none of them is there")
                                     : Messages::tr("%1: %2").arg(failure.lockFolder, failure.systemMessage));
    // The settings are quoted whole, followed by the rule they break: 9600,X,8,1 with
    // Fault::Parity ends in "parity must be N, E, O, M or S".
    case Reason::BadSettings: {
      QString why;
      switch (failure.settingsFault) {
        case Fault::FieldCount: why = Messages::tr("expected baud,parity,data,stop"); break;
        case Fault::Baud: why = Messages::tr("baud rate must be a positive number"); break;
        case Fault::Parity: why = Messages::tr("parity must be N, E, O, M or S"); break;
        case Fault::DataBits: why = Messages::tr("data bits must be 5 to 8"); break;
        case Fault::StopBits: why = Messages::tr("stop bits must be 1, 1.5 or 2"); break;
      }
      return Messages::tr("invalid line settings \"%1\": %2").arg(failure.settings, why);
    }
    // For these the system's own message is the reason, returned as it is after the switch.
    case Reason::DeviceMissing:
    case Reason::HeldBySystem:
    case Reason::PermissionDenied:
    case Reason::System: break;
  }
  return failure.systemMessage;
}

// The device and why, as one sentence; where no device is meant, the why alone.
QString WhereAndWhy(const PortFailure& failure) {
  return Messages::tr("%1: %2").arg(failure.devicePath, AsSentence(ReasonText(failure)));
}

}  // namespace

// The advice depends on the cause, which CauseOf() derives from the reason, while the reason's
// wording keeps the finer detail. Where there is advice, it follows the device and the reason
// after a blank line.
QString Messages::OpenFailure(const PortFailure& failure) {
  using Cause = SerialPortError::Cause;
  switch (CauseOf(failure.reason)) {
    case Cause::NoDevice: return ReasonText(failure);
    case Cause::PermissionDenied:
      // The order counts: a failure that has both a group and an owner gets the advice to join the
      // group. The owner is named only when ownerGroup is empty, and with neither there is only
      // the general sentence about access.
      if (!failure.ownerGroup.isEmpty()) {
        // %3 stands twice and arg() fills both, so the group's name also lands in the command the
        // user can copy. $USER is left as it is for the shell to fill in.
        return tr("%1: %2\n\nThe device belongs to the group \"%3\". Add your user to that group "
                  "(sudo usermod -aG %3 $USER), then log out and back in.")
            .arg(failure.devicePath, AsSentence(ReasonText(failure)), failure.ownerGroup);
      }
      if (!failure.owner.isEmpty()) {
        // The group in this command must be the one that UdevRuleFor() writes into the rule, since
        // the user joins the group the device is handed to. Change both together, here and in the
        // translations.
        return tr("%1: %2\n\nOnly %3 may use the device: no group may read and write it, so joining a group does "
                  "not help. A udev rule can hand it to a group, e.g. a file /etc/udev/rules.d/50-serial.rules with "
                  "the line\n%4\nthen run sudo udevadm trigger, join that group (sudo usermod -aG dialout $USER) and "
                  "log out and back in.")
            .arg(failure.devicePath, AsSentence(ReasonText(failure)), failure.owner, UdevRuleFor(failure.devicePath));
      }
      return tr("%1: %2\n\nYour user needs read and write access to the device.")
          .arg(failure.devicePath, AsSentence(ReasonText(failure)));
    case Cause::InUse:
      return tr("%1: %2\n\nAnother program holds the port; close it and try again.")
          .arg(failure.devicePath, AsSentence(ReasonText(failure)));
    case Cause::NoLockFile:
      return tr("%1: %2\n\nSerial programs mark a port in use with a lock file, and without one the port is not "
                "opened. Free some space in the lock folder or make it writable, then try again.")
          .arg(failure.devicePath, AsSentence(ReasonText(failure)));
    // The reason has already named the file and what is wrong with it; the added sentence tells
    // the user that the file will not go away by itself.
    case Cause::StrayLockFile:
      return tr("%1: %2\n\nThe lock file is left as it is, and the port is not opened while it is there.")
          .arg(failure.devicePath, AsSentence(ReasonText(failure)));
    // No advice is added for these: the device and the reason are the whole text.
    case Cause::BadSettings:
    case Cause::Other: break;
  }
  return WhereAndWhy(failure);
}

// The short form, for a list of ports: ConnectFailedDetails() gives each port one line, so the
// patterns here hold no line breaks. Where the cause says enough, the system's reason is dropped.
QString Messages::PortProblem(const PortFailure& failure) {
  using Cause = SerialPortError::Cause;
  switch (CauseOf(failure.reason)) {
    case Cause::NoDevice: return ReasonText(failure);
    case Cause::PermissionDenied:
      if (!failure.ownerGroup.isEmpty()) {
        return tr("%1: no permission; join the group \"%2\" (sudo usermod -aG %2 $USER) and log in again.")
            .arg(failure.devicePath, failure.ownerGroup);
      }
      if (!failure.owner.isEmpty()) {
        return tr("%1: only %2 may use the device; a udev rule can hand it to a group (%3).")
            .arg(failure.devicePath, failure.owner, UdevRuleFor(failure.devicePath));
      }
      return tr("%1: no permission to use the device.").arg(failure.devicePath);
    case Cause::InUse: return tr("%1: another program holds the port.").arg(failure.devicePath);
    // A short phrase for the cause would not tell the user which lock file or which setting is
    // meant, so these give the full reason.
    case Cause::NoLockFile:
    case Cause::StrayLockFile:
    case Cause::BadSettings:
    case Cause::Other: break;
  }
  return WhereAndWhy(failure);
}

QString Messages::PortTipWhileConnected(const QString& tip) { return tr("%1; disconnect to choose a port").arg(tip); }

QString Messages::WarningTitle() { return tr("Quintrel Demo"); }
QString Messages::ConnectFailed() { return tr("Error: Could not connect."); }
QString Messages::NoPortFound() {
  return tr("No serial port was found. Plug in the board's USB serial adapter; Quintrel finds it when it arrives.");
}
QString Messages::ConnectionLost() { return tr("Error: Connection lost."); }

namespace {

// An item's name, and the port it stands for where that has another name.
QString PortName(int port, const PortEntry& entry) {
  const QString item = Messages::PortItem(port);
  // An empty path, or one equal to the item's name, has nothing to add, so the item stands alone.
  // Otherwise item COM3 becomes "COM3, which is COM7" for a path without a slash and "COM3,
  // /dev/ttyUSB0" for one with.
  if (entry.devicePath.isEmpty() || entry.devicePath == item) {
    return item;
  }
  // Windows names its ports; other systems give a device's path.
  if (!entry.devicePath.contains(u'/')) {
    return Messages::tr("%1, which is %2").arg(item, entry.devicePath);
  }
  return Messages::tr("%1, %2").arg(item, entry.devicePath);
}

}  // namespace

QString Messages::ConnectFailedDetails(int port, const PortTable& ports, const PortFailure& failure,
                                       const std::optional<ProbeFailures>& noneOpened) {
  // Ports count from 1 and the tables from 0, hence the - 1 here and in the loop below; port must
  // therefore lie between 1 and PORT_COUNT.
  const QString name = PortName(port, ports[port - 1]);
  // A name that goes on after the item's is set off on both sides.
  const QString opened = name == PortItem(port) ? tr("%1 could not be opened.") : tr("%1, could not be opened.");
  // Item COM3 with the path /dev/ttyUSB0 begins "COM3, /dev/ttyUSB0, could not be opened."; with
  // no other name it begins "COM3 could not be opened." The reason and the advice follow after a
  // blank line.
  QString details = opened.arg(name) + QStringLiteral("\n\n") + OpenFailure(failure);
  if (noneOpened) {
    // Nobody chose that port: say so, and why none could be chosen.
    details +=
        QStringLiteral("\n\n") + tr("No port could be opened at start-up, so the last one tried was tried again:");
    // Goes through the whole menu in order, the port named above included, so that the user can
    // compare what stands in the way of each.
    for (int n = 1; n <= PORT_COUNT; ++n) {
      const std::optional<PortFailure>& probed = (*noneOpened)[n - 1];
      const QString problem = probed ? PortProblem(*probed) : QString();
      // Where the device has the item's own name, the problem starts with it.
      const QString item = PortItem(n);
      // With another name the item goes in front, so that the line can be matched to the menu:
      // "COM3: /dev/ttyS2: another program holds the port."
      details += u'\n' + (ports[n - 1].devicePath == item ? problem : tr("%1: %2").arg(item, problem));
    }
  }
  return details;
}

QString Messages::ConnectionLostDetails(const LineFailure& failure) {
  // The reason alone leaves the user stuck: say what to do, as a failed
  // connect does.
  return tr("%1: %2\n\n%3")
      .arg(failure.devicePath, AsSentence(failure.systemMessage),
           tr("Check the cable and the adapter, then choose Connect again."));
}

QString Messages::StoredNews() { return tr("Stored"); }

namespace {

QString OnOff(bool on) { return on ? Messages::tr("on") : Messages::tr("off"); }

// The channels that changed, each with its new setting; where several
// changed and all eight now agree, one phrase for the lot.
QStringList Changes(const PanelState& before, const PanelState& after) {
  // The lists hold a phrase for each changed channel, the counters tell how many there are, and
  // the two flags tell whether the channels now agree. The flags mean something only after the
  // loop, when each channel has been compared.
  QStringList servos;
  int servosChanged = 0;
  bool servosAgree = true;
  QStringList outputs;
  int outputsChanged = 0;
  bool outputsAgree = true;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const auto channel = std::size_t(i);
    // Channels that did not change are compared too, because a phrase about all servos must also
    // be true of those that stayed where they were.
    servosAgree = servosAgree && after.servoPos[channel] == after.servoPos[0];
    if (after.servoPos[channel] != before.servoPos[channel]) {
      ++servosChanged;
      servos << Messages::tr("Servo %1 %2").arg(i + 1).arg(Width(after.servoPos[channel]));
    }
    const bool on = OutputOn(after.ctrlBits, i);
    outputsAgree = outputsAgree && on == OutputOn(after.ctrlBits, 0);
    if (on != OutputOn(before.ctrlBits, i)) {
      ++outputsChanged;
      outputs << Messages::tr("Output %1 %2").arg(i + 1).arg(OnOff(on));
    }
  }
  // If every servo but the last moves to where the last one stands, they all agree and one phrase
  // replaces the list. A single change keeps its own entry even when it brings them all together,
  // since that tells which servo moved.
  if (servosChanged > 1 && servosAgree) {
    servos = QStringList{Messages::tr("all servos %1").arg(Width(after.servoPos[0]))};
  }
  // Several changes need not agree: when the bits go from 01 to 10, the list stays as "Output 1
  // off" and "Output 2 on".
  if (outputsChanged > 1 && outputsAgree) {
    outputs = QStringList{Messages::tr("all outputs %1").arg(OnOff(OutputOn(after.ctrlBits, 0)))};
  }
  // Servos come before outputs. The list is empty when nothing changed, and RecalledNews() has
  // words of its own for that.
  return servos + outputs;
}

}  // namespace

QString Messages::RecalledNews(const PanelState& before, const PanelState& after) {
  const QStringList changes = Changes(before, after);
  // The separator is translated as well, since not every language parts a list with the same
  // comma.
  return tr("Recalled: %1").arg(changes.isEmpty() ? tr("nothing changed") : changes.join(tr(", ")));
}

// Whatever stood where before: the state it leaves is short to say.
QString Messages::ResetNews() { return tr("Reset: all servos %1, all outputs off").arg(Width(SERVO_CENTER)); }

// The caller tells which end was reached; the value is only put into microseconds here, not
// compared with the limits.
QString Messages::AtEndNews(int value, bool maximum) {
  return tr("%1, %2").arg(Width(value), maximum ? tr("maximum") : tr("minimum"));
}

// Shares PortName() with the text for a failed connect, so that a port goes by the same name in
// both.
QString Messages::ConnectedNews(int port, const PortEntry& entry) {
  return tr("Connected to %1").arg(PortName(port, entry));
}

QString Messages::DisconnectedNews() { return tr("Disconnected"); }
QString Messages::ParkedNews() { return tr("Parked, disconnected"); }
QString Messages::PlayingNews(int number, int count) { return tr("Playing Pose %1 of %2").arg(number).arg(count); }
QString Messages::StoppedNews() { return tr("Stopped"); }
QString Messages::FinishedNews() { return tr("Finished"); }

QString Messages::PortArrivedNews(int port, const PortEntry& entry) {
  // The number is filled in before the path, so that a percent sign in the path cannot be taken
  // for a place still to be filled.
  return tr("COM%1 available: %2").arg(port).arg(entry.devicePath);
}

QString Messages::SliderValue(int value) { return tr("%1 microseconds").arg(PulseMicroseconds(value)); }

QString Messages::SliderDescription(const QString& name) { return tr("microseconds. C centres %1.").arg(name); }

QString Messages::CentreServoAction(const QString& number) { return tr("Centre servo %1").arg(number); }

QString Messages::PosesTitle() { return tr("Poses"); }
QString Messages::PosesListName() { return tr("Poses"); }
QString Messages::PoseNameColumn() { return tr("Name"); }
QString Messages::PoseTravelColumn() { return tr("Travel (ms)"); }
QString Messages::PoseHoldColumn() { return tr("Hold (ms)"); }

// The ampersand marks the letter that works as a shortcut. From here to StopCaption() no two
// captions share one, which is why Apply takes y beside Add's A, Remove takes m beside Rename's R,
// and Stop takes t beside Save's S. Keep them different: a letter used twice in one window no
// longer presses its button directly.
QString Messages::AddPoseCaption() { return tr("&Add"); }
QString Messages::ApplyPoseCaption() { return tr("Appl&y"); }
QString Messages::RenamePoseCaption() { return tr("&Rename"); }
QString Messages::RemovePoseCaption() { return tr("Re&move"); }
QString Messages::MoveUpCaption() { return tr("Move &Up"); }
QString Messages::MoveDownCaption() { return tr("Move &Down"); }
QString Messages::SavePosesCaption() { return tr("&Save..."); }
QString Messages::OpenPosesCaption() { return tr("&Open..."); }
QString Messages::PlayCaption() { return tr("&Play"); }
QString Messages::LoopCaption() { return tr("&Loop"); }
QString Messages::StopCaption() { return tr("S&top"); }
QString Messages::MotionMenu() { return tr("&Motion"); }
QString Messages::PosesItem() { return tr("P&oses..."); }

QString Messages::DefaultPoseName(int number) { return tr("Pose %1").arg(number); }
QString Messages::AddPoseTitle() { return tr("Add Pose"); }
QString Messages::RenamePoseTitle() { return tr("Rename Pose"); }
QString Messages::PoseNameLabel() { return tr("&Name:"); }
QString Messages::PoseFileFilter() {
  // Qt's file dialogs split this text at the two semicolons and take each pattern from its
  // brackets, so a translation must keep both. The suffix comes from POSE_FILE_SUFFIX and is not
  // for translators to change.
  return tr("Quintrel poses (*%1);;All files (*)").arg(QLatin1String(POSE_FILE_SUFFIX));
}
QString Messages::SavePosesTitle() { return tr("Save Poses"); }
QString Messages::OpenPosesTitle() { return tr("Open Poses"); }
QString Messages::SavePosesFailed(const QString& file) { return tr("Could not save %1.").arg(file); }
QString Messages::OpenPosesFailed(const QString& file) {
  return tr("Could not open %1. The list is as it was.").arg(file);
}
QString Messages::SystemReason(const QString& reason) { return tr("The system says: %1").arg(reason); }

// Works in two stages. The first switch words each kind of problem and returns; only WrongType
// leaves it, and the second switch then says what the field should have been.
QString Messages::PoseFileRefused(const PoseFileProblem& problem) {
  // Travel and hold have the same upper limit, so it is read once for both messages.
  const int time = int(POSE_TIME_MAX.count());
  switch (problem.kind) {
    case PoseFileProblem::Kind::TooLarge:
      // Told in units of 1024 times 1024 bytes: a limit of 1048576 would read 1 MB.
      return tr("The file is larger than %1 MB.").arg(POSE_FILE_SIZE_MAX / (1024 * 1024));
    case PoseFileProblem::Kind::Unreadable:
      return tr("The file could not be read. %1").arg(SystemReason(problem.detail));
    case PoseFileProblem::Kind::NotJson:
      return tr("Line %1: this is not JSON (%2).").arg(problem.line).arg(problem.detail);
    case PoseFileProblem::Kind::NotAnObject:
      return tr("Line %1: a poses file is one JSON object, in braces.").arg(problem.line);
    case PoseFileProblem::Kind::Missing:
      // Poses count from 1 in these messages, so pose 0 means that the missing key belongs to the
      // file's outer object and not to a pose.
      return problem.pose == 0
                 ? tr("Line %1: the file has no \"%2\".").arg(problem.line).arg(problem.key)
                 : tr("Line %1: pose %2 has no \"%3\".").arg(problem.line).arg(problem.pose).arg(problem.key);
    case PoseFileProblem::Kind::WrongVersion:
      return tr("Line %1: the file is of version %2; this Quintrel reads version %3.")
          .arg(problem.line)
          .arg(problem.detail)
          .arg(POSE_FILE_VERSION);
    case PoseFileProblem::Kind::TooManyPoses:
      return tr("Line %1: the file has %2 poses; a list holds at most %3.")
          .arg(problem.line)
          .arg(problem.count)
          .arg(POSE_COUNT_MAX);
    // The range in the message is taken from the constants, so it follows them when they change.
    case PoseFileProblem::Kind::PositionOutOfRange:
      return tr("Line %1: servo %2 of pose %3 is at %4, outside %5 to %6.")
          .arg(problem.line)
          .arg(problem.servo)
          .arg(problem.pose)
          .arg(problem.detail)
          .arg(SERVO_MIN)
          .arg(SERVO_MAX);
    case PoseFileProblem::Kind::NameEmpty:
      return tr("Line %1: pose %2 has an empty name.").arg(problem.line).arg(problem.pose);
    case PoseFileProblem::Kind::NameTooLong:
      return tr("Line %1: the name of pose %2 is %3 characters long; at most %4 fit.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(problem.count)
          .arg(POSE_NAME_MAX);
    // The kind alone does not say what was expected here, so the field decides below.
    case PoseFileProblem::Kind::WrongType: break;
  }
  switch (problem.field) {
    case PoseFileProblem::Field::Version: return tr("Line %1: \"version\" should be a whole number.").arg(problem.line);
    case PoseFileProblem::Field::Poses:
      return tr("Line %1: \"poses\" should be a list, in brackets.").arg(problem.line);
    case PoseFileProblem::Field::Pose:
      return tr("Line %1: pose %2 should be an object, in braces.").arg(problem.line).arg(problem.pose);
    case PoseFileProblem::Field::Name:
      return tr("Line %1: the name of pose %2 should be text, in quotes.").arg(problem.line).arg(problem.pose);
    case PoseFileProblem::Field::Positions:
      return tr("Line %1: the positions of pose %2 should be %3 whole numbers, in brackets.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(CHANNEL_COUNT);
    case PoseFileProblem::Field::Outputs:
      return tr("Line %1: the outputs of pose %2 should be %3 values true or false, in brackets.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(CHANNEL_COUNT);
    case PoseFileProblem::Field::Travel:
      return tr("Line %1: the travel time of pose %2 should be a whole number of milliseconds from 0 to %3.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(time);
    case PoseFileProblem::Field::Hold:
      return tr("Line %1: the hold time of pose %2 should be a whole number of milliseconds from 0 to %3.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(time);
    // Without a field there is nothing to say what was expected, and the result is an empty
    // string.
    case PoseFileProblem::Field::None: break;
  }
  return {};
}

QString Messages::StepPlaying(const QString& name, int place, int count) {
  return tr("Playing %1, %2 of %3").arg(name).arg(place).arg(count);
}
// travelMs is the time the pose asks for, not the time the step will take; the text says only that
// the speed limit makes it longer.
QString Messages::StepLate(const QString& name, int place, int count, int travelMs) {
  return tr("Playing %1, %2 of %3: at this speed limit it takes longer than its travel time of %4 ms.")
      .arg(name)
      .arg(place)
      .arg(count)
      .arg(travelMs);
}

QString Messages::PoseAppliedNews(const QString& name) { return tr("%1 applied").arg(name); }
QString Messages::PoseAddedNews(const QString& name) { return tr("%1 added").arg(name); }
QString Messages::PoseRemovedNews(const QString& name) { return tr("%1 removed").arg(name); }
QString Messages::PoseMovedNews(const QString& name, int place, int count) {
  return tr("%1 moved to %2 of %3").arg(name).arg(place).arg(count);
}
QString Messages::PoseRenamedNews(const QString& name) { return tr("Renamed to %1").arg(name); }
QString Messages::PosesSavedNews(const QString& file) { return tr("Saved %1").arg(file); }
QString Messages::PosesOpenedNews(const QString& file, int count) {
  // One pose has a pattern of its own so that the singular reads right. Zero goes with the plural,
  // as in "Opened a.json: 0 poses".
  return count == 1 ? tr("Opened %1: 1 pose").arg(file) : tr("Opened %1: %2 poses").arg(file).arg(count);
}

}  // namespace quintrel
