/*
 * Presents a PoseList as an editable Qt table, with row numbers serving as the list's indexes. The
 * list is handed out only as const, so changes go through the methods here, which tell the views
 * by the begin and end calls or by dataChanged. A change made without them would leave views with
 * stale rows or selections.
 */
#include "ui/PoseTable.h"

#include "ui/Messages.h"
#include "ui/PoseFile.h"

namespace quintrel {

PoseTable::PoseTable(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent is a cell, and cells have no children.
int PoseTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(list_.size()); }

int PoseTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COLUMN_COUNT; }

QVariant PoseTable::data(const QModelIndex& index, int role) const {
  // Both roles give the same value, so an editor opens on what the cell shows.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
    return {};
  }
  const Pose& pose = list_.at(std::size_t(index.row()));
  switch (index.column()) {
    case NAME: return QString::fromStdString(pose.name);
    case TRAVEL: return int(pose.travel.count());
    case HOLD: return int(pose.hold.count());
    default: return {};
  }
}

QVariant PoseTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) {
    return {};
  }
  if (orientation == Qt::Vertical) {
    return section + 1;  // the pose's place in the sequence
  }
  switch (section) {
    case NAME: return Messages::PoseNameColumn();
    case TRAVEL: return Messages::PoseTravelColumn();
    case HOLD: return Messages::PoseHoldColumn();
    default: return {};
  }
}

Qt::ItemFlags PoseTable::flags(const QModelIndex& index) const {
  return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool PoseTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) {
    return false;
  }
  const auto row = std::size_t(index.row());
  if (index.column() == NAME) {
    const QString name = Fitted(value.toString());
    // Blank and overlong names both come back empty from Fitted; the old name then stays.
    if (name.isEmpty()) {
      return false;
    }
    list_.Rename(row, name.toStdString());
  } else {
    bool number = false;
    const int ms = value.toInt(&number);
    // Refused, not clamped: 0 and POSE_TIME_MAX pass, -1 does not.
    if (!number || ms < 0 || ms > POSE_TIME_MAX.count()) {
      return false;
    }
    if (index.column() == TRAVEL) {
      list_.SetTravel(row, std::chrono::milliseconds(ms));
    } else {
      list_.SetHold(row, std::chrono::milliseconds(ms));
    }
  }
  emit dataChanged(index, index);
  return true;
}

QString PoseTable::name(int row) const { return QString::fromStdString(list_.at(std::size_t(row)).name); }

QString PoseTable::nextName() const {
  // The callback words each number just as the result is worded, so that the names compared are
  // the ones the user would get.
  return Messages::DefaultPoseName(
      list_.FirstFreeNumber([](int number) { return Messages::DefaultPoseName(number).toStdString(); }));
}

QString PoseTable::Fitted(const QString& typed) {
  const QString name = typed.trimmed();
  // Measured after trimming, so blanks at the ends do not use up the limit.
  return CharacterCount(name.toStdString()) <= POSE_NAME_MAX ? name : QString();
}

int PoseTable::add(const QString& name, const std::array<std::uint8_t, CHANNEL_COUNT>& servoPos,
                   std::uint8_t ctrlBits) {
  // Taken before the pose goes in: with three poses the new row is 3. The name is stored as given,
  // without Fitted.
  const int row = rowCount();
  beginInsertRows({}, row, row);
  list_.Add(name.toStdString(), servoPos, ctrlBits);
  endInsertRows();
  return row;
}

// Takes the same checks as an edit in the cell; an unfit name changes nothing.
void PoseTable::rename(int row, const QString& name) { setData(index(row, NAME), name, Qt::EditRole); }

void PoseTable::remove(int row) {
  beginRemoveRows({}, row, row);
  list_.Remove(std::size_t(row));
  endRemoveRows();
}

int PoseTable::moveUp(int row) {
  if (row == 0) {
    return row;
  }
  beginMoveRows({}, row, row, {}, row - 1);
  list_.MoveUp(std::size_t(row));
  endMoveRows();
  return row - 1;
}

// Qt counts the destination as the rows stand before the move: row 1 is sent to 3 and ends up as
// row 2.
int PoseTable::moveDown(int row) {
  if (row + 1 >= rowCount()) {
    return row;
  }
  // A row moves down by going in before the row after the next.
  beginMoveRows({}, row, row, {}, row + 2);
  list_.MoveDown(std::size_t(row));
  endMoveRows();
  return row + 1;
}

std::optional<PoseFileProblem> PoseTable::open(const QString& path) {
  PoseList opened;
  std::optional<PoseFileProblem> problem = OpenPoseFile(path, opened);
  if (!problem) {
    // A reset, since no old row carries over; views drop their selection and current cell.
    beginResetModel();
    list_ = std::move(opened);
    endResetModel();
  }
  return problem;
}

}  // namespace quintrel
