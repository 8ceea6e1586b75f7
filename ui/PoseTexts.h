#pragma once

#include "ui/PoseFile.h"

#include <QCoreApplication>
#include <QString>

namespace quintrel {

// Every text of the Poses window and its file.
class PoseTexts {
  Q_DECLARE_TR_FUNCTIONS(PoseTexts)

public:
  static QString WindowTitle();
  static QString ListName();
  static QString NameColumn();
  static QString TravelColumn();
  static QString HoldColumn();

  static QString Add();
  static QString Apply();
  static QString Rename();
  static QString Remove();
  static QString MoveUp();
  static QString MoveDown();
  static QString Save();
  static QString Open();
  static QString Play();
  static QString Loop();
  static QString Stop();
  static QString MotionMenu();
  static QString MenuItem();

  static QString DefaultName(int number);
  static QString AddTitle();
  static QString RenameTitle();
  static QString NameLabel();
  static QString FileFilter();
  static QString SaveTitle();
  static QString OpenTitle();
  static QString SaveFailed(const QString& file);
  static QString OpenFailed(const QString& file);
  static QString SystemReason(const QString& reason);

  // The line under the list while a sequence plays.
  static QString StepPlaying(const QString& name, int place, int count);
  static QString StepLate(const QString& name, int place, int count, int travelMs);

  // A file refused, in one sentence that names the line.
  static QString Problem(const PoseFileProblem& problem);

  // What a screen reader says after each action.
  static QString Applied(const QString& name);
  static QString Added(const QString& name);
  static QString Removed(const QString& name);
  static QString Moved(const QString& name, int place, int count);
  static QString Renamed(const QString& name);
  static QString Saved(const QString& file);
  static QString Opened(const QString& file, int count);
};

}  // namespace quintrel
