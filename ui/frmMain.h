#pragma once

#include "core/PanelModel.h"
#include "core/PanelView.h"
#include "core/Pose.h"
#include "core/SequencePlayer.h"
#include "link/ControllerLink.h"
#include "link/DeviceSerialPort.h"
#include "link/LinkView.h"
#include "link/PortTable.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;

namespace quintrel {

class Announcer;
class ClickableLabel;
class frmPoses;
class ServoSlider;

// The panel's one window: it owns the controls, the panel state, the serial
// port and the transmit timer, and lives as long as the program runs.
class frmMain : public QMainWindow, private PanelView, private LinkView {
  Q_OBJECT

public:
  // On the ports listPorts gives at start-up, and again each time devices
  // come or go.
  explicit frmMain(std::function<PortTable()> listPorts, QWidget* parent = nullptr);
  // On a table that stays as it is.
  explicit frmMain(PortTable ports, QWidget* parent = nullptr);
  ~frmMain() override;

  const PanelModel& panel() const { return panel_; }
  const ControllerLink& link() const { return link_; }
  const SerialPort& serialPort() const { return *MSComm1; }

  // The window's way out for the port: closed if open, and no tick follows.
  // Also run where the program ends without the window being closed.
  void releasePort();

  // Serial devices may have arrived or left.
  void devicesChanged();

  bool isPlaying() const { return player_.playing(); }

public slots:
  // Plays the poses as a sequence from the current values, connected or
  // not; with loop from the last back to the first until stopped.
  void play(std::vector<quintrel::Pose> poses, bool loop);
  // Stops where it is: the sliders and toggles keep what was reached.
  void stop();

signals:
  // Step index of the list begins its travel; late: at the speed limit it
  // cannot reach its pose in its travel time.
  void sequenceStepStarted(int index, bool late);
  // Stopped, by stop(), by the user's change of a slider or toggle, or after
  // the last hold.
  void sequenceStopped();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void createControls();
  void createMenus();
  void placeControls();
  void fitToScreen();
  void showInView(QWidget* widget);
  void orderTabStops();
  void wireEvents();
  void Initialize();
  void showPortItemTip(QAction* item);
  void showPoses();
  void chooseSpeedLimit(int usPerSecond);
  void park();
  // Whatever the user does while the servos park stops the park.
  void cancelPark();
  // A slider or toggle changed: unless the player moved it, the user did.
  void controlChanged();
  // The player's own grid runs only while it plays and no transmit tick steps it.
  void followPlaying();
  void endPlaying(const QString& news);

  // PanelView
  bool toggleChecked(int index) const override;
  void setToggleChecked(int index, bool checked) override;
  int sliderValue(int index) const override;
  void setSliderValue(int index, int value) override;
  void setReadoutText(int index, const std::string& text) override;

  // LinkView
  bool portItemEnabled(int port) const override;
  void setPortItemEnabled(int port, bool enabled) override;
  void setPortItemChecked(int port, bool checked) override;
  void setPortItemProblem(int port, const std::optional<PortFailure>& problem) override;
  void setPortItemDevice(int port, const PortEntry& entry) override;
  void showPortArrived(int port) override;
  bool isShownConnected() const override;
  void showConnected(bool connected) override;
  void showConnectedInTitle(bool connected) override;
  void showConnectFailed(const PortFailure& failure, const std::optional<ProbeFailures>& noneOpened) override;
  void showNoPortFound() override;
  void showConnectionLost(const LineFailure& failure) override;
  void closeConnectionLost() override;

  void setTitle(const QString& title);
  // Where shown is given, it points at the box while the box is up.
  void showWarning(const QString& text, const QString& details, QPointer<QMessageBox>* shown = nullptr);

  const std::function<PortTable()> listPorts_;
  PortTable ports_;  // what each item stands for, as the link last said
  QWidget* client_ = nullptr;
  QScrollArea* scroller_ = nullptr;  // only where the client would not fit the screen
  QMetaObject::Connection focusFollower_;

  QLabel* Label10 = nullptr;
  QLabel* Label1 = nullptr;
  std::array<QPushButton*, CHANNEL_COUNT> chkCtrlBit{};
  std::array<QLabel*, CHANNEL_COUNT> lblPos{};
  std::array<ServoSlider*, CHANNEL_COUNT> fScrServo{};
  std::array<ClickableLabel*, CHANNEL_COUNT> lblServo{};
  QPushButton* cmdStore = nullptr;
  QPushButton* cmdRecall = nullptr;
  QPushButton* cmdReset = nullptr;
  std::array<QWidget*, 6> lines{};
  Announcer* announcer_ = nullptr;

  QMenu* mnuFile = nullptr;
  QAction* mnuFileExit = nullptr;
  QMenu* mnuPort = nullptr;
  std::array<QAction*, PORT_COUNT> mnuPortCom{};
  std::array<QString, PORT_COUNT> portTips_{};  // each item's tooltip while disconnected
  QAction* mnuPortSep1 = nullptr;
  QAction* mnuPortConnect = nullptr;
  QAction* mnuPortSep2 = nullptr;
  QAction* mnuPortReconnect = nullptr;
  QMenu* mnuMotion = nullptr;
  QMenu* mnuMotionLimit = nullptr;
  // Off first, then each of SPEED_LIMITS.
  std::array<QAction*, 1 + SPEED_LIMITS.size()> mnuMotionLimitItem{};
  QAction* mnuMotionPark = nullptr;
  QAction* mnuMotionPoses = nullptr;
  QPointer<QMessageBox> connectionLostBox_;
  frmPoses* poses_ = nullptr;  // made when first asked for, then kept with its list

  DeviceSerialPort* MSComm1 = new DeviceSerialPort(ports_, this);
  PanelModel panel_{*this};
  ControllerLink link_{*MSComm1, panel_.state(), *this, this};
  SequencePlayer player_{*this};
  TransmitTimer* playClock_ = nullptr;  // made when first needed
};

}  // namespace quintrel
