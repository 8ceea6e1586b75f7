/*
 * Turns poses into JSON text and back, and moves that text from and to disk. Reading runs from
 * ReadPoseFile through ParsePoseFile to Reader, which stops at the first problem and returns it
 * with the path of the value at fault; ParsePoseFile then looks up that path's line in the text.
 * OpenPoseFile passes poses to the list only once the whole file has been accepted. Writing runs
 * from WritePoseFile through PoseFileText, which uses the same keys as the reader, so a change to
 * the format has to be made on both sides.
 */
#include "ui/PoseFile.h"

#include "core/PoseList.h"
#include "ui/JsonLines.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <optional>

namespace quintrel {

namespace {

using Problem = PoseFileProblem;
using Kind = Problem::Kind;
using Field = Problem::Field;

const QString KEY_VERSION = QStringLiteral("version");
const QString KEY_POSES = QStringLiteral("poses");
const QString KEY_NAME = QStringLiteral("name");
const QString KEY_POSITIONS = QStringLiteral("positions");
const QString KEY_OUTPUTS = QStringLiteral("outputs");
const QString KEY_TRAVEL = QStringLiteral("travelMs");
const QString KEY_HOLD = QStringLiteral("holdMs");

// JSON does not tell whole numbers from others, so 3.0 passes as 3 and 3.5 fails. The range is
// left to the caller, who has to check it before narrowing the value.
bool IsWhole(const QJsonValue& value) {
  return value.isDouble() && std::isfinite(value.toDouble()) && value.toDouble() == std::floor(value.toDouble());
}

// A failure carries the problem found; the document's text gives its line.
struct Failure {
  Problem problem;
  // Keys and array indexes from 0, leading from the root to the value; empty for the root itself.
  JsonPath path;
};

// Checks the version, then the list, then the poses in order. The version comes first so that a
// file of another version is reported as that, and not by whatever else differs in it.
class Reader {
public:
  explicit Reader(const QJsonObject& root) : root_(root) {}

  std::variant<std::vector<Pose>, Failure> read() {
    if (!root_.contains(KEY_VERSION)) return missing({}, 0, KEY_VERSION);
    const QJsonValue version = root_.value(KEY_VERSION);
    if (!IsWhole(version)) return wrongType({KEY_VERSION}, 0, Field::Version);
    if (version.toDouble() != POSE_FILE_VERSION) {
      Failure failure{Problem{.kind = Kind::WrongVersion}, {KEY_VERSION}};
      // With 17 digits a version of 1234567 is shown in full; the default of 6 would make it
      // 1.23457e+06.
      failure.problem.detail = QString::number(version.toDouble(), 'g', 17);
      return failure;
    }
    if (!root_.contains(KEY_POSES)) return missing({}, 0, KEY_POSES);
    const QJsonValue list = root_.value(KEY_POSES);
    if (!list.isArray()) return wrongType({KEY_POSES}, 0, Field::Poses);
    const QJsonArray array = list.toArray();
    if (std::size_t(array.size()) > POSE_COUNT_MAX) {
      // The path leads to the first pose too many: indexes count from 0, so the entry at
      // POSE_COUNT_MAX is the one after the last that fits.
      Failure failure{Problem{.kind = Kind::TooManyPoses}, {KEY_POSES, int(POSE_COUNT_MAX)}};
      failure.problem.count = array.size();
      return failure;
    }
    std::vector<Pose> poses;
    for (int i = 0; i < array.size(); ++i) {
      Pose pose;
      if (std::optional<Failure> failure = readPose(array.at(i), i, pose)) return *failure;
      poses.push_back(std::move(pose));
    }
    return poses;
  }

private:
  // The path is that of the object lacking the key, since an absent key has no place in the text.
  static Failure missing(const JsonPath& object, int pose, const QString& key) {
    Failure failure{Problem{.kind = Kind::Missing, .pose = pose}, object};
    failure.problem.key = key;
    return failure;
  }
  static Failure wrongType(const JsonPath& path, int pose, Field field) {
    return Failure{Problem{.kind = Kind::WrongType, .pose = pose, .field = field}, path};
  }

  // Fills pose from the i-th entry; the failure where it cannot.
  static std::optional<Failure> readPose(const QJsonValue& entry, int i, Pose& pose) {
    const int number = i + 1;
    const JsonPath at{KEY_POSES, i};
    if (!entry.isObject()) return wrongType(at, number, Field::Pose);
    const QJsonObject object = entry.toObject();
    // Presence is checked for all five before any value is looked at, so a missing hold time is
    // reported ahead of an empty name. Members under other names are ignored.
    for (const QString& key : {KEY_NAME, KEY_POSITIONS, KEY_OUTPUTS, KEY_TRAVEL, KEY_HOLD}) {
      if (!object.contains(key)) return missing(at, number, key);
    }
    const auto in = [&](const QString& key) { return at + JsonPath{key}; };

    const QJsonValue name = object.value(KEY_NAME);
    if (!name.isString()) return wrongType(in(KEY_NAME), number, Field::Name);
    pose.name = name.toString().toStdString();
    if (pose.name.empty()) return Failure{Problem{.kind = Kind::NameEmpty, .pose = number}, in(KEY_NAME)};
    // The string holds UTF-8, where one character can take several bytes, so its size() would not
    // do as the length.
    if (const std::size_t length = CharacterCount(pose.name); length > POSE_NAME_MAX) {
      return Failure{Problem{.kind = Kind::NameTooLong, .pose = number, .count = qint64(length)}, in(KEY_NAME)};
    }

    const QJsonValue positions = object.value(KEY_POSITIONS);
    if (!positions.isArray() || positions.toArray().size() != CHANNEL_COUNT) {
      return wrongType(in(KEY_POSITIONS), number, Field::Positions);
    }
    for (int servo = 0; servo < CHANNEL_COUNT; ++servo) {
      const QJsonValue position = positions.toArray().at(servo);
      const JsonPath where = in(KEY_POSITIONS) + JsonPath{servo};
      if (!IsWhole(position)) return wrongType(where, number, Field::Positions);
      const double value = position.toDouble();
      // The range is checked while the value is still a double: converting one that a std::uint8_t
      // cannot hold is undefined behaviour.
      if (value < SERVO_MIN || value > SERVO_MAX) {
        Failure failure{Problem{.kind = Kind::PositionOutOfRange, .pose = number, .servo = servo + 1}, where};
        failure.problem.detail = QString::number(value, 'g', 17);
        return failure;
      }
      pose.servoPos[std::size_t(servo)] = std::uint8_t(value);
    }

    const QJsonValue outputs = object.value(KEY_OUTPUTS);
    if (!outputs.isArray() || outputs.toArray().size() != CHANNEL_COUNT) {
      return wrongType(in(KEY_OUTPUTS), number, Field::Outputs);
    }
    // The first entry goes into bit 0, so true, false, true and then only false gives 5.
    // PoseFileText reads the bits back in the same order.
    unsigned bits = 0;
    for (int output = 0; output < CHANNEL_COUNT; ++output) {
      const QJsonValue on = outputs.toArray().at(output);
      if (!on.isBool()) return wrongType(in(KEY_OUTPUTS) + JsonPath{output}, number, Field::Outputs);
      bits |= on.toBool() ? 1u << output : 0u;
    }
    pose.ctrlBits = std::uint8_t(bits);

    // Each tuple ties a key to the field to report and the member to fill, so both times pass the
    // same check. A time out of range counts as a wrong type too; the message for these fields
    // states the range.
    for (const auto& [key, field, time] :
         {std::tuple{KEY_TRAVEL, Field::Travel, &pose.travel}, std::tuple{KEY_HOLD, Field::Hold, &pose.hold}}) {
      const QJsonValue ms = object.value(key);
      if (!IsWhole(ms) || ms.toDouble() < 0 || ms.toDouble() > double(POSE_TIME_MAX.count())) {
        return wrongType(in(key), number, field);
      }
      *time = std::chrono::milliseconds(qint64(ms.toDouble()));
    }
    return std::nullopt;
  }

  // Held by value, because ParsePoseFile builds the reader from a temporary object that a
  // reference would outlive.
  const QJsonObject root_;
};

// Leaves quoting and escaping to Qt's JSON writer. That writes whole documents, so the text goes
// in as an array of one, and the bracket at each end is cut off: ["Wave"] becomes "Wave". The
// compact form adds no blanks or line breaks that would upset the count.
QByteArray JsonString(const std::string& text) {
  const QByteArray array = QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

}  // namespace

PoseFileContents ParsePoseFile(const QByteArray& text) {
  if (text.size() > POSE_FILE_SIZE_MAX) {
    return Problem{.kind = Kind::TooLarge};
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    Problem problem{.kind = Kind::NotJson, .line = LineAt(text, error.offset)};
    problem.detail = error.errorString();
    return problem;
  }
  if (!document.isObject()) {
    return Problem{.kind = Kind::NotAnObject, .line = JsonLine(text, {})};
  }
  auto read = Reader(document.object()).read();
  if (auto* failure = std::get_if<Failure>(&read)) {
    failure->problem.line = JsonLine(text, failure->path);
    return failure->problem;
  }
  return std::get<std::vector<Pose>>(std::move(read));
}

PoseFileContents ReadPoseFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Problem problem{.kind = Kind::Unreadable};
    problem.detail = file.errorString();
    return problem;
  }
  // One byte more than may be there tells a file that is too large.
  const QByteArray text = file.read(POSE_FILE_SIZE_MAX + 1);
  // read() returns an array even when it fails, so the error has to be asked for; without this a
  // file read halfway would be reported as bad JSON.
  if (file.error() != QFileDevice::NoError) {
    Problem problem{.kind = Kind::Unreadable};
    problem.detail = file.errorString();
    return problem;
  }
  return ParsePoseFile(text);
}

std::optional<PoseFileProblem> OpenPoseFile(const QString& path, PoseList& list) {
  PoseFileContents contents = ReadPoseFile(path);
  if (auto* problem = std::get_if<PoseFileProblem>(&contents)) {
    return *problem;
  }
  list.Replace(std::get<std::vector<Pose>>(std::move(contents)));
  return std::nullopt;
}

QByteArray PoseFileText(const std::vector<Pose>& poses) {
  // Written by hand so that each pose's positions and outputs stand on a
  // line of their own, as a person reads and edits them.
  QByteArray text = "{\n  \"" + KEY_VERSION.toUtf8() + "\": " + QByteArray::number(POSE_FILE_VERSION) + ",\n  \"" +
                    KEY_POSES.toUtf8() + "\": [";
  for (std::size_t i = 0; i < poses.size(); ++i) {
    const Pose& pose = poses[i];
    QByteArray positions;
    QByteArray outputs;
    for (int servo = 0; servo < CHANNEL_COUNT; ++servo) {
      const QByteArray separator = servo == 0 ? "" : ", ";
      positions += separator + QByteArray::number(pose.servoPos[std::size_t(servo)]);
      outputs += separator + ((pose.ctrlBits >> servo & 1u) != 0 ? "true" : "false");
    }
    // The comma goes ahead of each pose but the first, so that none follows the last, which JSON
    // does not allow.
    text += (i == 0 ? "\n" : ",\n");
    text += "    {\n";
    text += "      \"" + KEY_NAME.toUtf8() + "\": " + JsonString(pose.name) + ",\n";
    text += "      \"" + KEY_POSITIONS.toUtf8() + "\": [" + positions + "],\n";
    text += "      \"" + KEY_OUTPUTS.toUtf8() + "\": [" + outputs + "],\n";
    text += "      \"" + KEY_TRAVEL.toUtf8() + "\": " + QByteArray::number(qint64(pose.travel.count())) + ",\n";
    text += "      \"" + KEY_HOLD.toUtf8() + "\": " + QByteArray::number(qint64(pose.hold.count())) + "\n";
    text += "    }";
  }
  // An empty list closes on the line it began on, as "poses": [], while a filled one gets its
  // bracket on a new line.
  text += poses.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

QString WritePoseFile(const QString& path, const std::vector<Pose>& poses) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return file.errorString();
  }
  // A write the disk cuts short reports no error, and committing then would
  // put a truncated file in the old one's place: the rest is written again
  // until it goes or the system says why not.
  const QByteArray text = PoseFileText(poses);
  for (qint64 written = 0; written < text.size();) {
    // Where 500 of 800 bytes are taken, the next round offers the 300 from offset 500.
    const qint64 now = file.write(text.constData() + written, text.size() - written);
    // Zero counts as a failure as well, or the loop would never end.
    if (now <= 0) {
      const QString reason = file.errorString();
      file.cancelWriting();
      return reason;
    }
    written += now;
  }
  // Bytes still buffered are flushed and the file is put in place only here, so this step can fail
  // even after each write went well.
  return file.commit() ? QString() : file.errorString();
}

}  // namespace quintrel
