/*
 * Runs the dialog in which the user builds, edits, saves, opens and plays a list of poses. The
 * poses live in a PoseTable model shown by a PoseListView; button slots change the model, and
 * signals from the model and its selection lead back to updateButtons, which decides what may be
 * pressed. Adding reads the panel's present state, and applying sends a pose back through
 * PanelModel. Playing is only requested by signal: played_ keeps the poses sent out, and
 * showStepStarted looks up the step indexes it is given there.
 */
#include "ui/frmPoses.h"

#include "ui/Announcer.h"
#include "ui/Messages.h"
#include "ui/PanelButton.h"
#include "ui/PoseFile.h"
#include "ui/PoseListView.h"
#include "ui/PoseTable.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace quintrel {

// The order matters: the later steps dereference the widgets createControls makes. The closing
// updateButtons sets the first enabled states, since no signal has arrived yet to do so.
frmPoses::frmPoses(PanelModel& panel, QWidget* parent) : QDialog(parent), panel_(panel) {
  setObjectName(QStringLiteral("frmPoses"));
  setWindowTitle(Messages::PosesTitle());
  createControls();
  placeControls();
  wireEvents();
  updateButtons();
}

void frmPoses::createControls() {
  poses_ = new PoseTable(this);
  lstPoses = new PoseListView(this);
  lstPoses->setObjectName(QStringLiteral("lstPoses"));
  lstPoses->setAccessibleName(Messages::PosesListName());
  // Gives the view its columns and its selection model, so it must come before placeControls sets
  // column modes and wireEvents connects to the selection. Setting another model later would bring
  // a new selection model, without that connection.
  lstPoses->setModel(poses_);

  const auto button = [this](const QString& name, const QString& caption) {
    auto* push = new PanelButton(caption, this);
    push->setObjectName(name);
    // Enter in a cell ends the edit; it never presses a button.
    push->setAutoDefault(false);
    return push;
  };
  cmdAdd = button(QStringLiteral("cmdAdd"), Messages::AddPoseCaption());
  cmdApply = button(QStringLiteral("cmdApply"), Messages::ApplyPoseCaption());
  cmdRename = button(QStringLiteral("cmdRename"), Messages::RenamePoseCaption());
  cmdRemove = button(QStringLiteral("cmdRemove"), Messages::RemovePoseCaption());
  cmdMoveUp = button(QStringLiteral("cmdMoveUp"), Messages::MoveUpCaption());
  cmdMoveDown = button(QStringLiteral("cmdMoveDown"), Messages::MoveDownCaption());
  cmdPlay = button(QStringLiteral("cmdPlay"), Messages::PlayCaption());
  cmdLoop = button(QStringLiteral("cmdLoop"), Messages::LoopCaption());
  cmdStop = button(QStringLiteral("cmdStop"), Messages::StopCaption());
  cmdOpen = button(QStringLiteral("cmdOpen"), Messages::OpenPosesCaption());
  cmdSave = button(QStringLiteral("cmdSave"), Messages::SavePosesCaption());

  lblSequence = new QLabel(this);
  lblSequence->setObjectName(QStringLiteral("lblSequence"));
  lblSequence->setWordWrap(true);

  announcer_ = new Announcer(this);
}

void frmPoses::placeControls() {
  auto* edits = new QVBoxLayout;
  for (QPushButton* push : {cmdAdd, cmdApply, cmdRename, cmdRemove, cmdMoveUp, cmdMoveDown}) {
    edits->addWidget(push);
  }
  edits->addStretch();

  auto* top = new QHBoxLayout;
  top->addWidget(lstPoses, 1);
  top->addLayout(edits);

  auto* bottom = new QHBoxLayout;
  for (QPushButton* push : {cmdPlay, cmdLoop, cmdStop}) {
    bottom->addWidget(push);
  }
  bottom->addStretch();
  bottom->addWidget(cmdOpen);
  bottom->addWidget(cmdSave);

  // Only this layout is given the dialog; addLayout makes it the owner of the nested ones. The
  // stretch of 1 gives spare height to the list rather than to the buttons or the news.
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addLayout(bottom);
  all->addWidget(lblSequence);
  // Room for two lines of news, so the window keeps its size as it changes.
  lblSequence->setMinimumHeight(2 * fontMetrics().lineSpacing());

  lstPoses->horizontalHeader()->setSectionResizeMode(PoseTable::NAME, QHeaderView::Stretch);
  for (const int column : {PoseTable::TRAVEL, PoseTable::HOLD}) {
    lstPoses->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }

  // Each call puts one widget right after the previous one, so the chain must be walked in order:
  // the list, the editing buttons, playing, then the file buttons.
  QWidget* previous = lstPoses;
  for (QWidget* next : std::initializer_list<QWidget*>{cmdAdd, cmdApply, cmdRename, cmdRemove, cmdMoveUp, cmdMoveDown,
                                                       cmdPlay, cmdLoop, cmdStop, cmdOpen, cmdSave}) {
    setTabOrder(previous, next);
    previous = next;
  }
}

void frmPoses::wireEvents() {
  connect(cmdAdd, &QPushButton::clicked, this, &frmPoses::add);
  connect(cmdApply, &QPushButton::clicked, this, &frmPoses::apply);
  connect(cmdRename, &QPushButton::clicked, this, &frmPoses::rename);
  connect(cmdRemove, &QPushButton::clicked, this, &frmPoses::remove);
  connect(cmdMoveUp, &QPushButton::clicked, this, &frmPoses::moveUp);
  connect(cmdMoveDown, &QPushButton::clicked, this, &frmPoses::moveDown);
  connect(cmdSave, &QPushButton::clicked, this, &frmPoses::save);
  connect(cmdOpen, &QPushButton::clicked, this, &frmPoses::open);
  // played_ is set before the signal goes out, because a directly connected receiver may start the
  // first step, and so reach showStepStarted, before emit returns.
  connect(cmdPlay, &QPushButton::clicked, this, [this] {
    played_ = poses_->list().poses();
    emit playRequested(played_, false);
  });
  connect(cmdLoop, &QPushButton::clicked, this, [this] {
    played_ = poses_->list().poses();
    emit playRequested(played_, true);
  });
  // Passed straight on as a signal: the click itself leaves the sequence label alone, which
  // showStopped clears.
  connect(cmdStop, &QPushButton::clicked, this, &frmPoses::stopRequested);
  connect(lstPoses->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &frmPoses::updateButtons);
  // These two signals share one signature and so fit in one list; rowsMoved and modelReset differ
  // and are connected singly. All are needed beside currentRowChanged, since the row count or the
  // current pose's row number can change while the same pose stays current.
  for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(poses_, signal, this, &frmPoses::updateButtons);
  }
  connect(poses_, &QAbstractItemModel::rowsMoved, this, &frmPoses::updateButtons);
  connect(poses_, &QAbstractItemModel::modelReset, this, &frmPoses::updateButtons);
}

// Without a current row, row is -1 and every button that acts on one pose is off. With three poses
// and row 2 current, Move up is on (2 > 0) and Move down off (2 + 1 is not below 3).
void frmPoses::updateButtons() {
  const int row = currentRow();
  const bool any = row >= 0;
  const int count = poses_->rowCount();
  cmdAdd->setEnabled(!poses_->list().full());
  cmdApply->setEnabled(any);
  cmdRename->setEnabled(any);
  cmdRemove->setEnabled(any);
  cmdMoveUp->setEnabled(any && row > 0);
  cmdMoveDown->setEnabled(any && row + 1 < count);
  cmdPlay->setEnabled(count > 0);
  cmdLoop->setEnabled(count > 0);
}

// Goes by the current index, not the selected rows; -1 means none, which the callers test for.
int frmPoses::currentRow() const {
  const QModelIndex current = lstPoses->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Any row outside the table, -1 included, clears the current index, so callers need not treat an
// empty list apart. The buttons are refreshed here as well because making the same row current
// again emits no currentRowChanged.
void frmPoses::select(int row) {
  if (row < 0 || row >= poses_->rowCount()) {
    lstPoses->selectionModel()->clearCurrentIndex();
  } else {
    lstPoses->selectionModel()->setCurrentIndex(poses_->index(row, PoseTable::NAME),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  updateButtons();
}

// Returns an empty string on cancel, which callers take as a sign to change nothing. Accepted text
// goes through PoseTable::Fitted first.
QString frmPoses::askName(const QString& title, const QString& offered) {
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("namePrompt"));
  dialog.setWindowTitle(title);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(Messages::PoseNameLabel());
  dialog.setTextValue(offered);
  // QInputDialog has no length setting of its own, so the limit goes on the line edit inside it.
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setMaxLength(int(POSE_NAME_MAX));
  }
  return dialog.exec() == QDialog::Accepted ? PoseTable::Fitted(dialog.textValue()) : QString();
}

void frmPoses::add() {
  const QString name = askName(Messages::AddPoseTitle(), poses_->nextName());
  if (name.isEmpty() || poses_->list().full()) {
    return;
  }
  // Read after the prompt has closed, so the pose holds the panel's values of that moment, not
  // those from when the button was pressed.
  const PanelState& state = panel_.state();
  select(poses_->add(name, state.servoPos, state.ctrlBits));
  announcer_->say(Messages::PoseAddedNews(name));
}

// The check for no row must precede the cast: -1 as a std::size_t would be a huge index.
void frmPoses::apply() {
  const int row = currentRow();
  if (row < 0) {
    return;
  }
  panel_.ApplyPose(poses_->list().at(std::size_t(row)));
  announcer_->say(Messages::PoseAppliedNews(poses_->name(row)));
}

void frmPoses::rename() {
  const int row = currentRow();
  if (row < 0) {
    return;
  }
  const QString name = askName(Messages::RenamePoseTitle(), poses_->name(row));
  if (name.isEmpty()) {
    return;
  }
  poses_->rename(row, name);
  announcer_->say(Messages::PoseRenamedNews(name));
}

void frmPoses::remove() {
  const int row = currentRow();
  if (row < 0) {
    return;
  }
  // Taken before the removal, after which this row stands for another pose or none.
  const QString name = poses_->name(row);
  poses_->remove(row);
  // The pose that took its place, or the one before where it was the last.
  select(std::min(row, poses_->rowCount() - 1));
  announcer_->say(Messages::PoseRemovedNews(name));
}

void frmPoses::moveUp() {
  const int row = currentRow();
  if (row <= 0) {
    return;
  }
  select(poses_->moveUp(row));
  // The pose now sits at row - 1, which counted from 1 is row: moved up from row 2 of three, it is
  // read at row 1 and announced as 2 of 3.
  announcer_->say(Messages::PoseMovedNews(poses_->name(row - 1), row, poses_->rowCount()));
}

void frmPoses::moveDown() {
  const int row = currentRow();
  if (row < 0 || row + 1 >= poses_->rowCount()) {
    return;
  }
  select(poses_->moveDown(row));
  // Here the new row is row + 1, so the position counted from 1 is row + 2: from row 0 the pose
  // goes to position 2.
  announcer_->say(Messages::PoseMovedNews(poses_->name(row + 1), row + 2, poses_->rowCount()));
}

void frmPoses::save() {
  QFileDialog dialog(this, Messages::SavePosesTitle(), folder_.isEmpty() ? QDir::homePath() : folder_,
                     Messages::PoseFileFilter());
  dialog.setObjectName(QStringLiteral("saveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Completes a name typed without a suffix. The constant's first character is dropped because the
  // dialog puts in the dot itself.
  dialog.setDefaultSuffix(QLatin1String(POSE_FILE_SUFFIX).mid(1));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  const QString path = dialog.selectedFiles().constFirst();
  // Remembered as soon as a file is chosen, even if writing then fails; save and open share it,
  // and start in the home folder while it is empty.
  folder_ = QFileInfo(path).absolutePath();
  const QString name = QFileInfo(path).fileName();
  // An empty reason means the file was written; otherwise the text is shown as the system's
  // reason.
  const QString reason = WritePoseFile(path, poses_->list().poses());
  if (!reason.isEmpty()) {
    QMessageBox box(QMessageBox::Warning, Messages::PosesTitle(), Messages::SavePosesFailed(name), QMessageBox::Ok,
                    this);
    box.setInformativeText(Messages::SystemReason(reason));
    box.exec();
    return;
  }
  announcer_->say(Messages::PosesSavedNews(name));
}

void frmPoses::open() {
  QFileDialog dialog(this, Messages::OpenPosesTitle(), folder_.isEmpty() ? QDir::homePath() : folder_,
                     Messages::PoseFileFilter());
  dialog.setObjectName(QStringLiteral("openDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  const QString path = dialog.selectedFiles().constFirst();
  folder_ = QFileInfo(path).absolutePath();
  const QString name = QFileInfo(path).fileName();
  // A returned problem ends the slot before the selection is touched or any news is given.
  if (const std::optional<PoseFileProblem> problem = poses_->open(path)) {
    QMessageBox box(QMessageBox::Warning, Messages::PosesTitle(), Messages::OpenPosesFailed(name), QMessageBox::Ok,
                    this);
    box.setInformativeText(Messages::PoseFileRefused(*problem));
    box.exec();
    return;
  }
  // Starts at the first pose; a file without poses gives -1, so no row is current.
  select(poses_->rowCount() > 0 ? 0 : -1);
  announcer_->say(Messages::PosesOpenedNews(name, poses_->rowCount()));
}

// Names the step from played_ rather than the table, which may have been edited since. An index
// outside played_ is ignored, as when nothing has been played from this dialog. The shown step
// counts from 1: index 0 of three poses reads as 1 and 3. A late step also passes on its travel
// time.
void frmPoses::showStepStarted(int index, bool late) {
  if (index < 0 || std::size_t(index) >= played_.size()) {
    return;
  }
  const Pose& pose = played_[std::size_t(index)];
  const QString name = QString::fromStdString(pose.name);
  const int count = int(played_.size());
  lblSequence->setText(late ? Messages::StepLate(name, index + 1, count, int(pose.travel.count()))
                            : Messages::StepPlaying(name, index + 1, count));
}

void frmPoses::showStopped() { lblSequence->clear(); }

}  // namespace quintrel
