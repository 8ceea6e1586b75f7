#pragma once

#include "core/PoseList.h"

#include <QAbstractTableModel>

#include <optional>

namespace quintrel {

struct PoseFileProblem;

// The pose list as the Poses window shows it: one row per pose, its name,
// travel and hold time; all three can be edited in place.
class PoseTable : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Column { NAME, TRAVEL, HOLD, COLUMN_COUNT };

  explicit PoseTable(QObject* parent = nullptr);

  const PoseList& list() const { return list_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  QString name(int row) const;
  // The name the next pose gets unless the user types another.
  QString nextName() const;
  // A name as typed, trimmed; empty where it cannot be a pose's name.
  static QString Fitted(const QString& typed);

  int add(const QString& name, const std::array<std::uint8_t, CHANNEL_COUNT>& servoPos, std::uint8_t ctrlBits);
  void rename(int row, const QString& name);
  void remove(int row);
  // The row the pose went to; the same where it was at that end.
  int moveUp(int row);
  int moveDown(int row);
  // The list stays as it is where the file has a problem.
  std::optional<PoseFileProblem> open(const QString& path);

private:
  PoseList list_;
};

}  // namespace quintrel
