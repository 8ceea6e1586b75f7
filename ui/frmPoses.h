#pragma once

#include "core/PanelModel.h"
#include "core/Pose.h"

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;

namespace quintrel {

class Announcer;
class PoseListView;
class PoseTable;

// The Poses window: the named poses, their steps as a sequence, the file
// they are kept in. It applies a pose to the panel as Recall applies the
// snapshot; playing is the main window's.
class frmPoses : public QDialog {
  Q_OBJECT

public:
  frmPoses(PanelModel& panel, QWidget* parent);

  const PoseTable& table() const { return *poses_; }

public slots:
  // The player has begun step index of what it was given; late where the
  // speed limit keeps it from arriving in its travel time.
  void showStepStarted(int index, bool late);
  void showStopped();

signals:
  void playRequested(std::vector<quintrel::Pose> poses, bool loop);
  void stopRequested();

private:
  void createControls();
  void placeControls();
  void wireEvents();
  void updateButtons();
  int currentRow() const;
  void select(int row);
  // A name typed in a box that offers the given one; empty where none was.
  QString askName(const QString& title, const QString& offered);

  void add();
  void apply();
  void rename();
  void remove();
  void moveUp();
  void moveDown();
  void save();
  void open();

  PanelModel& panel_;
  PoseTable* poses_ = nullptr;
  std::vector<Pose> played_;
  QString folder_;  // where the last file was, for this run only

  PoseListView* lstPoses = nullptr;
  QPushButton* cmdAdd = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdRename = nullptr;
  QPushButton* cmdRemove = nullptr;
  QPushButton* cmdMoveUp = nullptr;
  QPushButton* cmdMoveDown = nullptr;
  QPushButton* cmdPlay = nullptr;
  QPushButton* cmdLoop = nullptr;
  QPushButton* cmdStop = nullptr;
  QPushButton* cmdOpen = nullptr;
  QPushButton* cmdSave = nullptr;
  QLabel* lblSequence = nullptr;
  Announcer* announcer_ = nullptr;
};

}  // namespace quintrel
