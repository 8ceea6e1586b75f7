#pragma once

#include "core/PanelState.h"
#include "link/LinkView.h"
#include "link/PortFailure.h"
#include "link/PortTable.h"

#include <QCoreApplication>
#include <QString>

namespace quintrel {

struct PoseFileProblem;

// Every text the user sees or hears, formed here from what the panel and
// the link report, and each open to translation.
class Messages {
  Q_DECLARE_TR_FUNCTIONS(Messages)

public:
  // The window: its title, menus, headings and controls.
  static QString WindowTitle();
  static QString TitleDisconnected();
  static QString TitleConnected();
  static QString FileMenu();
  static QString ExitItem();
  static QString PortMenu();
  static QString PortItem(int port);
  static QString ConnectCaption();
  static QString DisconnectCaption();
  static QString ReconnectItem();
  static QString SpeedLimitMenu();
  static QString SpeedLimitOff();
  static QString SpeedLimitItem(int usPerSecond);
  static QString ParkItem();
  static QString OutputsHeading();
  static QString ServosHeading();
  static QString OutputName(int number);
  static QString ServoName(int number);
  // Wide enough for any readout, shown only until start-up sets the first.
  static QString ReadoutPlaceholder();
  static QString StoreCaption();
  static QString StoreTip();
  static QString RecallCaption();
  static QString RecallTip();
  static QString ResetCaption();
  static QString ResetTip();

  // A port item's tooltip and accessible description: the device it stands
  // for, or why it cannot be used.
  static QString PortTip(const PortEntry& entry);
  static QString PortProblem(const PortFailure& failure);
  static QString PortTipWhileConnected(const QString& tip);

  // The warnings: their title, their text and what they tell in detail.
  static QString WarningTitle();
  static QString ConnectFailed();
  static QString ConnectFailedDetails(int port, const PortTable& ports, const PortFailure& failure,
                                      const std::optional<ProbeFailures>& noneOpened);
  static QString NoPortFound();
  static QString ConnectionLost();
  static QString ConnectionLostDetails(const LineFailure& failure);
  // Why the port could not be opened: where, why, and what to do.
  static QString OpenFailure(const PortFailure& failure);

  // What a screen reader says after the buttons that change many controls
  // at once, at a slider's ends, and as the connection changes. Short, with
  // what changed first, so that a user who moves on at once loses nothing
  // by cutting it off.
  static QString StoredNews();
  static QString RecalledNews(const PanelState& before, const PanelState& after);
  static QString ResetNews();
  static QString AtEndNews(int value, bool maximum);
  static QString ConnectedNews(int port, const PortEntry& entry);
  static QString DisconnectedNews();
  static QString PortArrivedNews(int port, const PortEntry& entry);
  // The park ends with the disconnect, which says only that.
  static QString ParkedNews();
  // A sequence's step, counted from 1, as it starts its travel.
  static QString PlayingNews(int number, int count);
  static QString StoppedNews();
  static QString FinishedNews();

  // What assistive technologies read off the controls.
  static QString SliderValue(int value);
  static QString SliderDescription(const QString& name);
  static QString CentreServoAction(const QString& number);

  // The Poses window and its file.
  static QString PosesTitle();
  static QString PosesListName();
  static QString PoseNameColumn();
  static QString PoseTravelColumn();
  static QString PoseHoldColumn();

  static QString AddPoseCaption();
  static QString ApplyPoseCaption();
  static QString RenamePoseCaption();
  static QString RemovePoseCaption();
  static QString MoveUpCaption();
  static QString MoveDownCaption();
  static QString SavePosesCaption();
  static QString OpenPosesCaption();
  static QString PlayCaption();
  static QString LoopCaption();
  static QString StopCaption();
  static QString MotionMenu();
  static QString PosesItem();

  static QString DefaultPoseName(int number);
  static QString AddPoseTitle();
  static QString RenamePoseTitle();
  static QString PoseNameLabel();
  static QString PoseFileFilter();
  static QString SavePosesTitle();
  static QString OpenPosesTitle();
  static QString SavePosesFailed(const QString& file);
  static QString OpenPosesFailed(const QString& file);
  static QString SystemReason(const QString& reason);

  // The line under the list while a sequence plays.
  static QString StepPlaying(const QString& name, int place, int count);
  static QString StepLate(const QString& name, int place, int count, int travelMs);

  // A poses file refused, in one sentence that names the line.
  static QString PoseFileRefused(const PoseFileProblem& problem);

  // What a screen reader says after each action.
  static QString PoseAppliedNews(const QString& name);
  static QString PoseAddedNews(const QString& name);
  static QString PoseRemovedNews(const QString& name);
  static QString PoseMovedNews(const QString& name, int place, int count);
  static QString PoseRenamedNews(const QString& name);
  static QString PosesSavedNews(const QString& file);
  static QString PosesOpenedNews(const QString& file, int count);
};

}  // namespace quintrel
