#include "ui/frmMain.h"

#include "icons/ProgramIcon.h"
#include "link/LineSettings.h"
#include "ui/Announcer.h"
#include "ui/ClickableLabel.h"
#include "ui/Layout.h"
#include "ui/Log.h"
#include "ui/Messages.h"
#include "ui/ObjectNames.h"
#include "ui/PanelAccessibility.h"
#include "ui/PanelButton.h"
#include "ui/PlainTip.h"
#include "ui/ReadoutLabel.h"
#include "ui/ServoSlider.h"
#include "ui/frmPoses.h"

#include <algorithm>
#include <chrono>

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

namespace quintrel {

namespace {

constexpr int SLIDER_SMALL_STEP = 1;
constexpr int SLIDER_LARGE_STEP = 5;
constexpr std::chrono::milliseconds PORT_TIP_DELAY{700};

}  // namespace

frmMain::frmMain(PortTable ports, QWidget* parent) : frmMain([ports] { return ports; }, parent) {}

frmMain::frmMain(std::function<PortTable()> listPorts, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
      listPorts_(std::move(listPorts)), ports_(listPorts_()) {
  InstallPanelAccessibility();
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(Messages::WindowTitle());
  setWindowIcon(ProgramIcon());
  createControls();
  createMenus();
  placeControls();
  orderTabStops();
  wireEvents();
  Initialize();
}

frmMain::~frmMain() {
  // The application outlives the window and reports focus changes while
  // the window's base is being torn down.
  disconnect(focusFollower_);
}

void frmMain::createControls() {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  setCentralWidget(client_);

  Label10 = new QLabel(Messages::OutputsHeading(), client_);
  Label10->setObjectName(QStringLiteral("Label10"));
  Label1 = new QLabel(Messages::ServosHeading(), client_);
  Label1->setObjectName(QStringLiteral("Label1"));
  for (QLabel* heading : {Label10, Label1}) {
    heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const QString number = QString::number(i + 1);

    auto* toggle = new PanelButton(number, client_);
    toggle->setObjectName(names::Toggle(i));
    toggle->setCheckable(true);
    toggle->setAutoDefault(false);
    toggle->setAccessibleName(Messages::OutputName(i + 1));
    chkCtrlBit[i] = toggle;

    auto* readout = new ReadoutLabel(Messages::ReadoutPlaceholder(), client_);
    readout->setObjectName(names::Readout(i));
    readout->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblPos[i] = readout;

    auto* slider = new ServoSlider(client_);
    slider->setObjectName(names::Slider(i));
    slider->setRange(SERVO_MIN, SERVO_MAX);
    slider->setSingleStep(SLIDER_SMALL_STEP);
    slider->setPageStep(SLIDER_LARGE_STEP);
    slider->setValue(SERVO_CENTER);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setAccessibleName(Messages::ServoName(i + 1));
    fScrServo[i] = slider;

    auto* servoNumber = new ClickableLabel(number, client_);
    servoNumber->setObjectName(names::ServoNumber(i));
    servoNumber->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    servoNumber->setAutoFillBackground(true);
    lblServo[i] = servoNumber;
  }

  cmdStore = new PanelButton(Messages::StoreCaption(), client_);
  cmdStore->setObjectName(QStringLiteral("cmdStore"));
  cmdStore->setToolTip(Messages::StoreTip());
  cmdRecall = new PanelButton(Messages::RecallCaption(), client_);
  cmdRecall->setObjectName(QStringLiteral("cmdRecall"));
  cmdRecall->setToolTip(Messages::RecallTip());
  cmdReset = new PanelButton(Messages::ResetCaption(), client_);
  cmdReset->setObjectName(QStringLiteral("cmdReset"));
  cmdReset->setToolTip(Messages::ResetTip());
  for (QPushButton* button : {cmdStore, cmdRecall, cmdReset}) {
    button->setAutoDefault(false);
  }

  announcer_ = new Announcer(this);

  // Painted above the transparent headings, so the lines show through them.
  std::size_t line = 0;
  for (const layout::Separator& separator : layout::SEPARATORS) {
    for (const auto& [name, role] :
         {std::pair{separator.shadowName, QPalette::Dark}, std::pair{separator.highlightName, QPalette::Light}}) {
      auto* widget = new QWidget(client_);
      widget->setObjectName(QLatin1String(name));
      widget->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget->setBackgroundRole(role);
      widget->setAutoFillBackground(true);
      lines[line++] = widget;
    }
  }
}

void frmMain::createMenus() {
  mnuFile = menuBar()->addMenu(Messages::FileMenu());
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  mnuFileExit = mnuFile->addAction(Messages::ExitItem());
  mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));

  mnuPort = menuBar()->addMenu(Messages::PortMenu());
  mnuPort->setObjectName(QStringLiteral("mnuPort"));
  for (int n = 1; n <= PORT_COUNT; ++n) {
    QAction* item = mnuPort->addAction(Messages::PortItem(n));
    item->setObjectName(names::PortItem(n));
    item->setCheckable(true);
    item->setChecked(n == 1);
    portTips_[n - 1] = Messages::PortTip(ports_[n - 1]);
    item->setToolTip(portTips_[n - 1]);
    mnuPortCom[n - 1] = item;
  }
  LetKeyboardReachDisabledItems(mnuPort);
  mnuPortSep1 = mnuPort->addSeparator();
  mnuPortSep1->setObjectName(QStringLiteral("mnuPortSep1"));
  mnuPortConnect = mnuPort->addAction(Messages::ConnectCaption());
  mnuPortConnect->setObjectName(QStringLiteral("mnuPortConnect"));
  // Off at every start: reconnecting is the user's choice for this run only.
  mnuPortSep2 = mnuPort->addSeparator();
  mnuPortSep2->setObjectName(QStringLiteral("mnuPortSep2"));
  mnuPortReconnect = mnuPort->addAction(Messages::ReconnectItem());
  mnuPortReconnect->setObjectName(QStringLiteral("mnuPortReconnect"));
  mnuPortReconnect->setCheckable(true);

  mnuMotion = menuBar()->addMenu(Messages::MotionMenu());
  mnuMotion->setObjectName(QStringLiteral("mnuMotion"));
  mnuMotionLimit = mnuMotion->addMenu(Messages::SpeedLimitMenu());
  mnuMotionLimit->setObjectName(QStringLiteral("mnuMotionLimit"));
  auto* limits = new QActionGroup(mnuMotionLimit);
  for (std::size_t n = 0; n < mnuMotionLimitItem.size(); ++n) {
    const int limit = n == 0 ? 0 : SPEED_LIMITS[n - 1];
    QAction* item = mnuMotionLimit->addAction(n == 0 ? Messages::SpeedLimitOff() : Messages::SpeedLimitItem(limit));
    item->setObjectName(limit == 0 ? QStringLiteral("mnuMotionLimitOff")
                                   : QStringLiteral("mnuMotionLimit%1").arg(limit));
    item->setCheckable(true);
    // Off at every start: every frame is then as the sliders set it.
    item->setChecked(limit == 0);
    item->setActionGroup(limits);
    connect(item, &QAction::triggered, this, [this, limit] { chooseSpeedLimit(limit); });
    mnuMotionLimitItem[n] = item;
  }
  mnuMotionPark = mnuMotion->addAction(Messages::ParkItem());
  mnuMotionPark->setObjectName(QStringLiteral("mnuMotionPark"));
  mnuMotionPark->setEnabled(false);  // nothing to park while disconnected
  mnuMotion->addSeparator();
  mnuMotionPoses = mnuMotion->addAction(Messages::PosesItem());
  mnuMotionPoses->setObjectName(QStringLiteral("mnuMotionPoses"));
  LetKeyboardReachDisabledItems(mnuMotion);
}

void frmMain::placeControls() {
  // With the DPI, and further where the desktop's font needs more room.
  const qreal fontScale = layout::FontFitScale(QFontMetricsF(font()), logicalDpiX(), logicalDpiY());
  const qreal dpiX = logicalDpiX() * fontScale;
  const qreal dpiY = logicalDpiY() * fontScale;
  const auto place = [&](QWidget* widget, const layout::Twips& twips) {
    widget->setGeometry(layout::ToPixels(twips, dpiX, dpiY));
  };

  client_->setFixedSize(layout::ToPixels(layout::CLIENT_AREA, dpiX, dpiY).size());
  // A heading is as wide as laid out, or as its text where the desktop's
  // font is wider than that; nothing stands to its right.
  for (const auto& [heading, twips] : {std::pair{Label10, layout::LABEL10}, std::pair{Label1, layout::LABEL1}}) {
    place(heading, twips);
    heading->resize(std::max(heading->width(), heading->sizeHint().width()), heading->height());
  }
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    place(chkCtrlBit[i], layout::InColumn(layout::CHK_CTRL_BIT, i));
    place(lblPos[i], layout::InColumn(layout::LBL_POS, i));
    // No layout sizes the readouts: fixed, a new text asks the client for
    // no relayout.
    lblPos[i]->setFixedSize(lblPos[i]->size());
    place(fScrServo[i], layout::InColumn(layout::FSCR_SERVO, i));
    place(lblServo[i], layout::InColumn(layout::LBL_SERVO, i));
  }
  place(cmdStore, layout::CMD_STORE);
  place(cmdRecall, layout::CMD_RECALL);
  place(cmdReset, layout::CMD_RESET);

  const int left = layout::ToPixelsX(layout::SEPARATOR_LEFT, dpiX);
  const int width = layout::ToPixelsX(layout::SEPARATOR_RIGHT, dpiX) - left;
  std::size_t line = 0;
  for (const layout::Separator& separator : layout::SEPARATORS) {
    const int shadowRow = layout::ToPixelsY(separator.shadowTop, dpiY);
    for (const int row : {shadowRow, shadowRow + 1}) {
      lines[line]->setGeometry(left, row, width, 1);
      lines[line]->raise();
      ++line;
    }
  }

  fitToScreen();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmMain::fitToScreen() {
  // The window system frames the window only once it is shown; until then
  // the style's idea of a frame stands in for it.
  const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
  const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  const QSize room =
      screen()->availableGeometry().size() - QSize(2 * border, 2 * border + titleBar + menuBar()->sizeHint().height());
  const QSize client = client_->size();
  if (client.width() <= room.width() && client.height() <= room.height()) {
    return;  // as laid out
  }
  // Grown with the font beyond the screen: the client scrolls inside a
  // window that the screen holds.
  takeCentralWidget();
  scroller_ = new QScrollArea(this);
  scroller_->setObjectName(QStringLiteral("clientScroller"));
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setFocusPolicy(Qt::NoFocus);  // Tab visits the controls alone
  scroller_->setWidget(client_);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller_->verticalScrollBar());
  bool across = client.width() > room.width();
  bool down = client.height() > room.height();
  across = across || (down && client.width() > room.width() - bar);
  down = down || (across && client.height() > room.height() - bar);
  scroller_->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  scroller_->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  scroller_->setFixedSize(across ? room.width() : client.width() + (down ? bar : 0),
                          down ? room.height() : client.height() + (across ? bar : 0));
  setCentralWidget(scroller_);
}

void frmMain::showInView(QWidget* widget) {
  if (scroller_ == nullptr || widget == nullptr || !client_->isAncestorOf(widget)) {
    return;
  }
  const QRect view(-client_->pos(), scroller_->viewport()->size());
  const auto fits = [&](const QRect& rect) { return rect.width() <= view.width() && rect.height() <= view.height(); };
  QRect wanted = widget->geometry();
  const auto slider = std::find(fScrServo.begin(), fScrServo.end(), widget);
  if (slider != fScrServo.end()) {
    const auto i = std::size_t(slider - fScrServo.begin());
    // With the readout and the number that tell what it is set to.
    const QRect column = lblPos[i]->geometry() | wanted | lblServo[i]->geometry();
    if (fits(column)) {
      wanted = column;
    } else if (!fits(wanted)) {
      // Taller than the view: as much of it as the view holds, with the thumb.
      const QRect thumb = (*slider)->visualRect(QStyle::SC_ScrollBarSlider).translated(wanted.topLeft());
      if (view.contains(thumb) && (view & wanted).height() == view.height()) {
        return;
      }
      const int top = std::clamp(thumb.center().y() - view.height() / 2, wanted.top(),
                                 wanted.top() + wanted.height() - view.height());
      wanted = QRect(wanted.left(), top, wanted.width(), view.height());
    }
  }
  const int halfWidth = wanted.width() / 2;
  const int halfHeight = wanted.height() / 2;
  scroller_->ensureVisible(wanted.x() + halfWidth, wanted.y() + halfHeight, wanted.width() - halfWidth,
                           wanted.height() - halfHeight);
}

void frmMain::orderTabStops() {
  // Reset All first, then the sliders, the toggles, Store and Recall.
  QWidget* previous = cmdReset;
  const auto next = [&](QWidget* widget) {
    QWidget::setTabOrder(previous, widget);
    previous = widget;
  };
  for (ServoSlider* slider : fScrServo) next(slider);
  for (QPushButton* toggle : chkCtrlBit) next(toggle);
  next(cmdStore);
  next(cmdRecall);
  cmdReset->setFocus();
}

void frmMain::wireEvents() {
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    connect(chkCtrlBit[i], &QPushButton::toggled, this, [this] {
      panel_.RecomputeCtrlBits();
      controlChanged();
    });
    connect(fScrServo[i], &ServoSlider::valueChanged, this, [this, i] {
      panel_.TakeSliderValue(i);
      controlChanged();
    });
    connect(fScrServo[i], &ServoSlider::sliderMoved, this, [this, i] {
      panel_.TakeSliderValue(i);
      controlChanged();
    });
    connect(lblServo[i], &ClickableLabel::clicked, this, [this, i] {
      cancelPark();
      panel_.CenterServo(i);
    });
    connect(fScrServo[i], &ServoSlider::centreRequested, this, [this, i] {
      cancelPark();
      panel_.CenterServo(i);
    });
    // The value stays as it was, so a screen reader would say nothing.
    connect(fScrServo[i], &ServoSlider::pressedAgainstEnd, this, [this, i] {
      const int value = fScrServo[i]->value();
      announcer_->say(Messages::AtEndNews(value, value == SERVO_MAX));
    });
  }
  // These change controls out of sight: say what changed, where the focus is.
  connect(cmdStore, &QPushButton::clicked, this, [this] {
    cancelPark();
    panel_.Store();
    announcer_->say(Messages::StoredNews());
  });
  connect(cmdRecall, &QPushButton::clicked, this, [this] {
    cancelPark();
    const PanelState before = panel_.state();
    panel_.Recall();
    announcer_->say(Messages::RecalledNews(before, panel_.state()));
  });
  connect(cmdReset, &QPushButton::clicked, this, [this] {
    cancelPark();
    panel_.ResetAll();
    announcer_->say(Messages::ResetNews());
  });

  connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
  for (int n = 1; n <= PORT_COUNT; ++n) {
    connect(mnuPortCom[n - 1], &QAction::triggered, this, [this, n] { link_.SelectPort(n); });
  }
  connect(mnuPortConnect, &QAction::triggered, this, [this] { link_.ToggleConnection(); });
  connect(mnuPortReconnect, &QAction::toggled, this, [this](bool on) { link_.SetAutoReconnect(on); });
  connect(mnuPort, &QMenu::hovered, this, &frmMain::showPortItemTip);
  connect(mnuMotionPoses, &QAction::triggered, this, &frmMain::showPoses);
  connect(mnuMotionPark, &QAction::triggered, this, &frmMain::park);
  // Connected, the player steps on the transmit tick, just before the frame.
  link_.SetBeforeTick([this] { player_.Step(); });
  player_.onStepStarted = [this](int index, bool late) {
    announcer_->say(Messages::PlayingNews(index + 1, int(player_.count())));
    emit sequenceStepStarted(index, late);
  };
  player_.onFinished = [this] { endPlaying(Messages::FinishedNews()); };
  if (scroller_ != nullptr) {
    // What has the keyboard focus is on view, a slider's thumb as it moves.
    focusFollower_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { showInView(now); });
    for (ServoSlider* slider : fScrServo) {
      connect(slider, &ServoSlider::valueChanged, this, [this, slider] {
        if (slider->hasFocus()) {
          showInView(slider);
        }
      });
    }
  }
}

void frmMain::Initialize() {
  for (int n = 1; n <= PORT_COUNT; ++n) {
    const PortEntry& entry = ports_[n - 1];
    qCInfo(lcUi, "COM%d stands for %s%s", n,
           entry.devicePath.isEmpty() ? "no device" : qUtf8Printable(entry.devicePath),
           entry.description.isEmpty() ? "" : qUtf8Printable(QStringLiteral(" (%1)").arg(entry.description)));
  }
  setTitle(Messages::TitleDisconnected());
  link_.ScanPorts();
  MSComm1->setSettings(QLatin1String(LINE_SETTINGS));
  link_.SelectFirstAvailablePort();
  panel_.ResetAll();
  panel_.Store();
  link_.ListPortsWith(listPorts_);
}

void frmMain::showPoses() {
  if (poses_ == nullptr) {
    poses_ = new frmPoses(panel_, this);
    // Its buttons play the list here; its line follows the player.
    connect(poses_, &frmPoses::playRequested, this, &frmMain::play);
    connect(poses_, &frmPoses::stopRequested, this, &frmMain::stop);
    connect(this, &frmMain::sequenceStepStarted, poses_, &frmPoses::showStepStarted);
    connect(this, &frmMain::sequenceStopped, poses_, &frmPoses::showStopped);
  }
  poses_->show();
  poses_->raise();
  poses_->activateWindow();
}

void frmMain::devicesChanged() {
  qCInfo(lcUi, "serial devices may have come or gone");
  link_.DevicesChanged();
}

void frmMain::chooseSpeedLimit(int usPerSecond) {
  cancelPark();
  link_.SetSpeedLimit(usPerSecond);
  player_.SetLimit(usPerSecond);
}

void frmMain::park() {
  stop();
  link_.Park([this] { announcer_->say(Messages::ParkedNews()); });
}

void frmMain::cancelPark() { link_.CancelPark(); }

void frmMain::controlChanged() {
  if (player_.applying()) {
    return;
  }
  cancelPark();
  stop();
}

void frmMain::play(std::vector<Pose> poses, bool loop) {
  cancelPark();
  player_.Play(std::move(poses), loop);
  followPlaying();
}

void frmMain::stop() {
  if (player_.playing()) {
    player_.Stop();
    endPlaying(Messages::StoppedNews());
  }
}

void frmMain::endPlaying(const QString& news) {
  followPlaying();
  announcer_->say(news);
  emit sequenceStopped();
}

void frmMain::followPlaying() {
  const bool wanted = player_.playing() && !isShownConnected();
  if (wanted && playClock_ == nullptr) {
    playClock_ = new TransmitTimer(TRANSMIT_INTERVAL, MIN_FRAME_SPACING, this);
    playClock_->setTickHandler([this] { player_.Step(); });
  }
  if (playClock_ != nullptr && wanted != playClock_->isActive()) {
    wanted ? playClock_->start() : playClock_->stop();
  }
}

void frmMain::closeEvent(QCloseEvent* event) {
  releasePort();
  event->accept();
}

void frmMain::releasePort() {
  link_.ClosePortIfOpen();
  // The timer goes with the window: no tick may follow the unload.
  link_.StopTicking();
  if (playClock_ != nullptr) {
    playClock_->stop();
  }
}

bool frmMain::toggleChecked(int index) const { return chkCtrlBit[index]->isChecked(); }

void frmMain::setToggleChecked(int index, bool checked) { chkCtrlBit[index]->setChecked(checked); }

int frmMain::sliderValue(int index) const {
  // While the thumb is dragged the position leads the value by one
  // notification; the readouts follow the thumb.
  return fScrServo[index]->sliderPosition();
}

void frmMain::setSliderValue(int index, int value) { fScrServo[index]->setValue(value); }

void frmMain::setReadoutText(int index, const std::string& text) {
  // Most calls find the text as it is: compared before any copy is made.
  const QUtf8StringView readout(text.data(), qsizetype(text.size()));
  if (QAnyStringView(lblPos[index]->text()) == readout) {
    return;  // spares a repaint; the text is the same
  }
  lblPos[index]->setText(readout.toString());
}

bool frmMain::portItemEnabled(int port) const { return mnuPortCom[port - 1]->isEnabled(); }

void frmMain::setPortItemEnabled(int port, bool enabled) { mnuPortCom[port - 1]->setEnabled(enabled); }

void frmMain::setPortItemChecked(int port, bool checked) { mnuPortCom[port - 1]->setChecked(checked); }

void frmMain::setPortItemProblem(int port, const std::optional<PortFailure>& problem) {
  portTips_[port - 1] = problem ? Messages::PortProblem(*problem) : Messages::PortTip(ports_[port - 1]);
  mnuPortCom[port - 1]->setToolTip(portTips_[port - 1]);
}

void frmMain::setPortItemDevice(int port, const PortEntry& entry) {
  ports_[port - 1] = entry;
  setPortItemProblem(port, {});
}

void frmMain::showPortArrived(int port) { announcer_->say(Messages::PortArrivedNews(port, ports_[port - 1])); }

// Only the exact "&Connect" offers to connect; any other caption disconnects.
bool frmMain::isShownConnected() const { return mnuPortConnect->text() != Messages::ConnectCaption(); }

void frmMain::showConnected(bool connected) {
  mnuPortConnect->setText(connected ? Messages::DisconnectCaption() : Messages::ConnectCaption());
  mnuMotionPark->setEnabled(connected);
  followPlaying();
  // While connected no port can be chosen: the items that could be say why
  // they are disabled now, for the tooltip and a screen reader alike.
  for (int n = 1; n <= PORT_COUNT; ++n) {
    QAction* item = mnuPortCom[n - 1];
    item->setToolTip(connected && item->isEnabled() ? Messages::PortTipWhileConnected(portTips_[n - 1])
                                                    : portTips_[n - 1]);
  }
}

void frmMain::showConnectedInTitle(bool connected) {
  setTitle(connected ? Messages::TitleConnected() : Messages::TitleDisconnected());
  // A screen reader does not speak a changed title: say it where the focus is.
  const int port = MSComm1->commPort();
  announcer_->say(connected ? Messages::ConnectedNews(port, ports_[port - 1]) : Messages::DisconnectedNews());
}

void frmMain::setTitle(const QString& title) {
  setWindowTitle(title);
  // Connecting and disconnecting show only in the title: say it aloud too.
  QAccessibleEvent named(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void frmMain::showPortItemTip(QAction* item) {
  // Shown here, for hovering and highlighting from the keyboard alike, and
  // not by the menu itself, which would take a description for markup.
  if (std::find(mnuPortCom.begin(), mnuPortCom.end(), item) == mnuPortCom.end()) {
    QToolTip::hideText();
    return;
  }
  // After the usual tooltip delay: any key, its release included, hides a
  // tooltip at once.
  QTimer::singleShot(PORT_TIP_DELAY, this, [this, item] {
    if (mnuPort->isVisible() && mnuPort->activeAction() == item) {
      const QRect place = mnuPort->actionGeometry(item);
      ShowPlainTip(mnuPort->mapToGlobal(place.topRight()), item->toolTip(), mnuPort);
    }
  });
}

void frmMain::showConnectFailed(const PortFailure& failure, const std::optional<ProbeFailures>& noneOpened) {
  showWarning(Messages::ConnectFailed(),
              Messages::ConnectFailedDetails(MSComm1->commPort(), ports_, failure, noneOpened));
}

void frmMain::showNoPortFound() { showWarning(Messages::ConnectFailed(), Messages::NoPortFound()); }

void frmMain::showConnectionLost(const LineFailure& failure) {
  showWarning(Messages::ConnectionLost(), Messages::ConnectionLostDetails(failure), &connectionLostBox_);
}

void frmMain::closeConnectionLost() {
  if (connectionLostBox_ != nullptr) {
    connectionLostBox_->done(QMessageBox::Ok);
  }
}

void frmMain::showWarning(const QString& text, const QString& details, QPointer<QMessageBox>* shown) {
  // What the user read, on one line.
  qCInfo(lcUi, "warning shown: %s %s", qUtf8Printable(text), qUtf8Printable(details.simplified()));
  QMessageBox box(QMessageBox::Warning, Messages::WarningTitle(), text, QMessageBox::Ok, this);
  box.setInformativeText(details);
  if (shown != nullptr) {
    *shown = &box;
  }
  box.exec();
}

}  // namespace quintrel
