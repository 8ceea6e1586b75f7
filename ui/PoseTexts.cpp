/*
 * Holds the wording for the poses window, its commands, file problems and status messages. The
 * functions keep no state and look up their translation at each call, so the text follows the
 * translators installed at that moment. Problem is the one with real choices to make: it words the
 * facts of a PoseFileProblem by kind and, for a wrong type, by field. Placeholders are numbered,
 * so a translation may reorder them but has to keep them all.
 */
#include "ui/PoseTexts.h"

#include "core/PoseList.h"
#include "core/ServoLimits.h"

namespace quintrel {

namespace {

using Kind = PoseFileProblem::Kind;
using Field = PoseFileProblem::Field;

}  // namespace

QString PoseTexts::WindowTitle() { return tr("Poses"); }
QString PoseTexts::ListName() { return tr("Poses"); }
QString PoseTexts::NameColumn() { return tr("Name"); }
QString PoseTexts::TravelColumn() { return tr("Travel (ms)"); }
QString PoseTexts::HoldColumn() { return tr("Hold (ms)"); }

// The ampersand marks the letter that works with Alt. From here to Stop the letters all differ (A,
// Y, R, M, U, D, S, O, P, L, T), and a translation should keep them apart too, since a shared
// letter no longer triggers its command directly.
QString PoseTexts::Add() { return tr("&Add"); }
QString PoseTexts::Apply() { return tr("Appl&y"); }
QString PoseTexts::Rename() { return tr("&Rename"); }
QString PoseTexts::Remove() { return tr("Re&move"); }
QString PoseTexts::MoveUp() { return tr("Move &Up"); }
QString PoseTexts::MoveDown() { return tr("Move &Down"); }
QString PoseTexts::Save() { return tr("&Save..."); }
QString PoseTexts::Open() { return tr("&Open..."); }
QString PoseTexts::Play() { return tr("&Play"); }
QString PoseTexts::Loop() { return tr("&Loop"); }
QString PoseTexts::Stop() { return tr("S&top"); }
QString PoseTexts::MotionMenu() { return tr("&Motion"); }
QString PoseTexts::MenuItem() { return tr("P&oses..."); }

// A translation without %1 would give the same name for every number.
QString PoseTexts::DefaultName(int number) { return tr("Pose %1").arg(number); }
QString PoseTexts::AddTitle() { return tr("Add Pose"); }
QString PoseTexts::RenameTitle() { return tr("Rename Pose"); }
QString PoseTexts::NameLabel() { return tr("&Name:"); }
// Qt's file dialogs part filters by two semicolons. The suffix comes from the constant, so the
// first pattern becomes *.quintrel-poses.json and follows if the constant changes.
QString PoseTexts::FileFilter() {
  return tr("Quintrel poses (*%1);;All files (*)").arg(QLatin1String(POSE_FILE_SUFFIX));
}
QString PoseTexts::SaveTitle() { return tr("Save Poses"); }
QString PoseTexts::OpenTitle() { return tr("Open Poses"); }
QString PoseTexts::SaveFailed(const QString& file) { return tr("Could not save %1.").arg(file); }
QString PoseTexts::OpenFailed(const QString& file) { return tr("Could not open %1. The list is as it was.").arg(file); }
QString PoseTexts::SystemReason(const QString& reason) { return tr("The system says: %1").arg(reason); }

// The first switch returns for each kind but WrongType, which falls out of it to be worded by
// field in the second. Neither has a default, so a compiler can warn when a new kind or field has
// no sentence.
QString PoseTexts::Problem(const PoseFileProblem& problem) {
  const int time = int(POSE_TIME_MAX.count());
  switch (problem.kind) {
    // Whole-number division: the limit of 1024 * 1024 bytes reads as 1 MB, and a limit of one and
    // a half would read as 1 too.
    case Kind::TooLarge: return tr("The file is larger than %1 MB.").arg(POSE_FILE_SIZE_MAX / (1024 * 1024));
    case Kind::Unreadable: return tr("The file could not be read (%1).").arg(problem.detail);
    // The reason goes in last, so a percent sign and digit within it are not taken for a
    // placeholder.
    case Kind::NotJson: return tr("Line %1: this is not JSON (%2).").arg(problem.line).arg(problem.detail);
    case Kind::NotAnObject: return tr("Line %1: a poses file is one JSON object, in braces.").arg(problem.line);
    // The reader leaves the pose at 0 when the version or the list is missing; for a member of a
    // pose it gives the place from 1, so the entry at index 2 reads as pose 3.
    case Kind::Missing:
      return problem.pose == 0
                 ? tr("Line %1: the file has no \"%2\".").arg(problem.line).arg(problem.key)
                 : tr("Line %1: pose %2 has no \"%3\".").arg(problem.line).arg(problem.pose).arg(problem.key);
    case Kind::WrongVersion:
      return tr("Line %1: the file is of version %2; this Quintrel reads version %3.")
          .arg(problem.line)
          .arg(problem.detail)
          .arg(POSE_FILE_VERSION);
    // The line is that of the first pose past the limit, where the reader's path leads, not the
    // line where the list starts.
    case Kind::TooManyPoses:
      return tr("Line %1: the file has %2 poses; a list holds at most %3.")
          .arg(problem.line)
          .arg(problem.count)
          .arg(POSE_COUNT_MAX);
    // The position comes as text because the file may give a number too large for an int. The
    // servo counts from 1: index 4 in the list reads as servo 5.
    case Kind::PositionOutOfRange:
      return tr("Line %1: servo %2 of pose %3 is at %4, outside %5 to %6.")
          .arg(problem.line)
          .arg(problem.servo)
          .arg(problem.pose)
          .arg(problem.detail)
          .arg(SERVO_MIN)
          .arg(SERVO_MAX);
    case Kind::NameEmpty: return tr("Line %1: pose %2 has an empty name.").arg(problem.line).arg(problem.pose);
    case Kind::NameTooLong:
      return tr("Line %1: the name of pose %2 is %3 characters long; at most %4 fit.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(problem.count)
          .arg(POSE_NAME_MAX);
    case Kind::WrongType: break;
  }
  switch (problem.field) {
    case Field::Version: return tr("Line %1: \"version\" should be a whole number.").arg(problem.line);
    case Field::Poses: return tr("Line %1: \"poses\" should be a list, in brackets.").arg(problem.line);
    case Field::Pose: return tr("Line %1: pose %2 should be an object, in braces.").arg(problem.line).arg(problem.pose);
    case Field::Name:
      return tr("Line %1: the name of pose %2 should be text, in quotes.").arg(problem.line).arg(problem.pose);
    // Stands for a list of the wrong length as well as for one bad entry; in the second case the
    // path, and so the line, is that entry's.
    case Field::Positions:
      return tr("Line %1: the positions of pose %2 should be %3 whole numbers, in brackets.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(CHANNEL_COUNT);
    case Field::Outputs:
      return tr("Line %1: the outputs of pose %2 should be %3 values true or false, in brackets.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(CHANNEL_COUNT);
    // A text, a fraction such as 2.5 and a number out of range all end up here, so the sentence
    // gives both the type and the range.
    case Field::Travel:
      return tr("Line %1: the travel time of pose %2 should be a whole number of milliseconds from 0 to %3.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(time);
    case Field::Hold:
      return tr("Line %1: the hold time of pose %2 should be a whole number of milliseconds from 0 to %3.")
          .arg(problem.line)
          .arg(problem.pose)
          .arg(time);
    case Field::None: break;
  }
  // Reached only by a WrongType without a field; the reader names one each time it reports that
  // kind.
  return {};
}

// The place is shown as passed, with nothing added, so a caller holding an index from 0 has to add
// 1.
QString PoseTexts::StepPlaying(const QString& name, int place, int count) {
  return tr("Playing %1, %2 of %3").arg(name).arg(place).arg(count);
}
// Quotes the travel time that was set, not how long the move will really take.
QString PoseTexts::StepLate(const QString& name, int place, int count, int travelMs) {
  return tr("Playing %1, %2 of %3: at this speed limit it takes longer than its travel time of %4 ms.")
      .arg(name)
      .arg(place)
      .arg(count)
      .arg(travelMs);
}

QString PoseTexts::Applied(const QString& name) { return tr("%1 applied").arg(name); }
QString PoseTexts::Added(const QString& name) { return tr("%1 added").arg(name); }
QString PoseTexts::Removed(const QString& name) { return tr("%1 removed").arg(name); }
QString PoseTexts::Moved(const QString& name, int place, int count) {
  return tr("%1 moved to %2 of %3").arg(name).arg(place).arg(count);
}
QString PoseTexts::Renamed(const QString& name) { return tr("Renamed to %1").arg(name); }
QString PoseTexts::Saved(const QString& file) { return tr("Saved %1").arg(file); }
QString PoseTexts::Opened(const QString& file, int count) {
  // Only 1 takes the singular; an empty file reads "0 poses".
  return count == 1 ? tr("Opened %1: 1 pose").arg(file) : tr("Opened %1: %2 poses").arg(file).arg(count);
}

}  // namespace quintrel
