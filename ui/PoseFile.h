#pragma once

#include "core/Pose.h"
#include "core/PoseList.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace quintrel {

// The poses file: a small JSON object with its format's version and the
// list, positions as the frame carries them.
inline constexpr int POSE_FILE_VERSION = 1;
inline constexpr qint64 POSE_FILE_SIZE_MAX = 1024 * 1024;  // bytes
inline constexpr char POSE_FILE_SUFFIX[] = ".quintrel-poses.json";

// What a file's reader found wrong with it, as facts; the words are the
// window's. Lines count from 1; poses and servos from 1, pose 0 being the
// file itself.
struct PoseFileProblem {
  enum class Kind {
    TooLarge,
    Unreadable,  // detail: the system's reason
    NotJson,     // detail: the JSON reader's reason
    NotAnObject,
    Missing,             // key: the member that is not there
    WrongType,           // field: what should have been there
    WrongVersion,        // detail: the version given
    TooManyPoses,        // count
    PositionOutOfRange,  // servo, detail: the position given
    NameEmpty,
    NameTooLong,  // count: its characters
  };
  enum class Field { None, Version, Poses, Pose, Name, Positions, Outputs, Travel, Hold };

  Kind kind = Kind::NotJson;
  int line = 0;
  int pose = 0;
  Field field = Field::None;
  QString key{};
  int servo = 0;
  qint64 count = 0;
  QString detail{};
};

using PoseFileContents = std::variant<std::vector<Pose>, PoseFileProblem>;

// The poses a file's text holds, or the first thing wrong with it.
PoseFileContents ParsePoseFile(const QByteArray& text);
PoseFileContents ReadPoseFile(const QString& path);

// The list takes the file's poses, or stays as it is where the file has a
// problem, which comes back.
std::optional<PoseFileProblem> OpenPoseFile(const QString& path, PoseList& list);

QByteArray PoseFileText(const std::vector<Pose>& poses);

// Written to a new file that then replaces the old one, so that a failure
// on the way leaves the old file whole. Empty where it worked, else the
// system's reason.
QString WritePoseFile(const QString& path, const std::vector<Pose>& poses);

}  // namespace quintrel
