/*
 * Shows a controller's frames live: bytes read from a line go through the decoder and come out as
 * frames, which set the servo bars, the lamps, the hex text and an optional log. Two paths feed
 * accept(): readLine(), when the descriptor has data, and watch(), a timer that also lets the
 * decoder act on silence. An application-wide event filter notes when the line was last seen
 * empty, which gives the decoder an earliest arrival time for the bytes of the next read. It all
 * relies on running in one thread, as the timestamps and the last frame are shared without locks.
 */
#include "board/BoardWindow.h"

#include "board/Lamp.h"
#include "core/PulseText.h"
#include "icons/ProgramIcon.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quintrel {

namespace {

// Period of watch(), so a lost signal shows up to about 10 ms late, or later if the thread is
// busy.
constexpr std::chrono::milliseconds WATCH_INTERVAL{10};
constexpr std::chrono::seconds RATE_WINDOW{1};

// A bar shows a reading, not progress: it is an indicator whose name says
// what it reads, since a screen reader's review of a window speaks only the
// role and a percentage of a progress bar, never its name. A bar that has
// had no frame yet has no value (QProgressBar::reset()).
class PulseBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit PulseBarAccessible(QProgressBar* bar) : QAccessibleWidget(bar, QAccessible::Indicator) {}

  // The value interface is a second base that QAccessibleWidget does not know of; without this
  // cast a screen reader would find no value.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                               : QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    switch (t) {
      // The reading is part of the name, so a new value is also a new name; showFrame() announces
      // it as such.
      case QAccessible::Name: return QStringLiteral("%1 %2").arg(bar()->accessibleName(), text(QAccessible::Value));
      case QAccessible::Value:
        return hasReading() ? QStringLiteral("%1 microseconds").arg(bar()->value()) : QStringLiteral("no signal");
      default: return QAccessibleWidget::text(t);
    }
  }
  QVariant currentValue() const override { return hasReading() ? QVariant(bar()->value()) : QVariant(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return bar()->maximum(); }
  QVariant minimumValue() const override { return bar()->minimum(); }
  QVariant minimumStepSize() const override { return 1; }

private:
  QProgressBar* bar() const { return static_cast<QProgressBar*>(widget()); }
  // QProgressBar::reset() puts the value one below the minimum, which no real reading can be,
  // since showFrame() clamps to the range.
  bool hasReading() const { return bar()->value() >= bar()->minimum(); }
};

// Returning null leaves an object to Qt's other factories, so progress bars outside a BoardWindow
// keep their usual role.
QAccessibleInterface* BoardFactory(const QString& className, QObject* object) {
  // A window of its own, as a screen reader knows windows: a frame.
  if (className == QLatin1String(BoardWindow::staticMetaObject.className())) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  auto* bar = qobject_cast<QProgressBar*>(object);
  if (bar != nullptr && qobject_cast<BoardWindow*>(bar->parentWidget()) != nullptr) {
    return new PulseBarAccessible(bar);
  }
  return nullptr;
}

// Two upper-case digits a byte, zero-padded: the bytes 10 and 255 give "0A FF".
QString Hex(const ControllerFrame& frame) {
  QStringList bytes;
  for (const std::uint8_t byte : frame) {
    bytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
  }
  return bytes.join(u' ');
}

}  // namespace

BoardWindow::BoardWindow(int lineFd, std::ostream* log, QWidget* parent) : QWidget(parent), lineFd_(lineFd), log_(log) {
  static const bool installed = [] {
    QAccessible::installFactory(BoardFactory);
    return true;
  }();
  Q_UNUSED(installed);
  setObjectName(QStringLiteral("VirtualBoard"));
  setWindowTitle(QStringLiteral("Virtual board"));
  setWindowIcon(ProgramIcon());

  auto* servos = new QGridLayout;
  auto* outputs = new QGridLayout;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const QString number = QString::number(i + 1);
    pulseText_[i] = new QLabel(this);
    pulseText_[i]->setAlignment(Qt::AlignCenter);
    pulseText_[i]->setObjectName(QStringLiteral("pulse(%1)").arg(i));
    pulseBar_[i] = new QProgressBar(this);
    pulseBar_[i]->setOrientation(Qt::Vertical);
    // The range is in microseconds, not servo positions; showFrame() converts before setting a
    // value.
    pulseBar_[i]->setRange(PulseMicroseconds(SERVO_MIN), PulseMicroseconds(SERVO_MAX));
    pulseBar_[i]->setTextVisible(false);
    pulseBar_[i]->setMinimumHeight(140);
    pulseBar_[i]->setObjectName(QStringLiteral("bar(%1)").arg(i));
    pulseBar_[i]->setAccessibleName(QStringLiteral("Servo %1 pulse width").arg(number));
    servos->addWidget(pulseText_[i], 0, i, Qt::AlignHCenter);
    servos->addWidget(pulseBar_[i], 1, i, Qt::AlignHCenter);
    servos->addWidget(new QLabel(number, this), 2, i, Qt::AlignHCenter);

    lamps_[i] = new Lamp(this);
    lamps_[i]->setObjectName(QStringLiteral("lamp(%1)").arg(i));
    lamps_[i]->setAccessibleName(QStringLiteral("Output %1").arg(number));
    outputs->addWidget(lamps_[i], 0, i, Qt::AlignHCenter);
    outputs->addWidget(new QLabel(number, this), 1, i, Qt::AlignHCenter);
  }

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  QFont bold = status_->font();
  bold.setBold(true);
  status_->setFont(bold);
  rate_ = new QLabel(this);
  errors_ = new QLabel(this);
  hex_ = new QLabel(this);
  hex_->setFont(QFont(QStringLiteral("monospace")));
  hex_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* column = new QVBoxLayout(this);
  column->addWidget(new QLabel(QStringLiteral("Servos (pulse width, µs)"), this));
  column->addLayout(servos);
  column->addSpacing(8);
  column->addWidget(new QLabel(QStringLiteral("Outputs"), this));
  column->addLayout(outputs);
  column->addSpacing(8);
  column->addWidget(status_);
  column->addWidget(rate_);
  column->addWidget(errors_);
  column->addWidget(hex_);
  column->setSizeConstraint(QLayout::SetFixedSize);

  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    pulseText_[i]->setText(QStringLiteral("-"));
    pulseBar_[i]->reset();  // no reading until a frame comes
  }
  hex_->setText(QStringLiteral("Last frame: none"));
  showSignal(false);
  showCounters();

  notifier_ = new QSocketNotifier(lineFd_, QSocketNotifier::Read, this);
  watchdog_ = new QTimer(this);
  watchdog_->setInterval(WATCH_INTERVAL);
  connect(notifier_, &QSocketNotifier::activated, this, &BoardWindow::readLine);
  connect(watchdog_, &QTimer::timeout, this, &BoardWindow::watch);
  watchdog_->start();
  // On the application object the filter runs before any handler in this thread, which
  // eventFilter() depends on.
  QCoreApplication::instance()->installEventFilter(this);
}

BoardWindow::~BoardWindow() = default;

void BoardWindow::readLine() {
  std::uint8_t buffer[4096];
  // Reads until the line is drained, so the descriptor must be non-blocking: a blocking one would
  // hold up the window here.
  for (;;) {
    // Taken before the read, so that bytes arriving during or after it can't be dated too late.
    const auto asked = FrameDecoder::Clock::now();
    const ssize_t count = ::read(lineFd_, buffer, sizeof buffer);
    if (count > 0) {
      const auto at = FrameDecoder::Clock::now();
      // Copied before the update below, as this batch is bounded by the previous sighting of an
      // empty line. If that was at 100 ms and a read begun at 103 ms returns 9 bytes, they came
      // after 100 and the next ones after 103. A full buffer may leave bytes behind, so the old
      // bound then stays.
      const auto waitedSince = lineSeenEmpty_;
      if (std::size_t(count) < sizeof buffer) {
        lineSeenEmpty_ = asked;  // this read took all that had come by then
      }
      accept(decoder_.feed(std::span(buffer, std::size_t(count)), waitedSince, at), at);
      continue;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0 && errno != EAGAIN) {
      // Nobody holds the other end (EIO): look again on the next watch.
      notifier_->setEnabled(false);
    }
    return;
  }
}

bool BoardWindow::eventFilter(QObject* watched, QEvent* event) {
  // Before the thread handles anything, which may write the line: whatever
  // is read later came after this, however late the thread gets to read it.
  const auto now = FrameDecoder::Clock::now();
  int waiting = 0;
  // FIONREAD counts the waiting bytes without taking them; if it fails, the older bound stays,
  // which is still true.
  if (::ioctl(lineFd_, FIONREAD, &waiting) == 0 && waiting == 0) {
    lineSeenEmpty_ = now;
  }
  return QWidget::eventFilter(watched, event);
}

void BoardWindow::watch() {
  const auto now = FrameDecoder::Clock::now();
  // Comes first, so that a frame completed by silence counts in the signal and rate worked out
  // below.
  accept(decoder_.idle(now), now);
  notifier_->setEnabled(true);
  // Times are appended in order, so the oldest is in front: at 2.5 s one from 1.4 s goes and one
  // from 1.5 s stays.
  while (!recentFrames_.empty() && now - recentFrames_.front() > RATE_WINDOW) {
    recentFrames_.pop_front();
  }
  showSignal(lastFrame_.has_value() && now - lastFrameAt_ < NO_SIGNAL_AFTER);
  showCounters();
}

// Repeated frames count towards the rate and keep the signal alive, but only a changed one is
// logged and drawn. The first always is, as an empty lastFrame_ equals no frame.
void BoardWindow::accept(const std::vector<ControllerFrame>& frames, FrameDecoder::Clock::time_point at) {
  for (const ControllerFrame& frame : frames) {
    recentFrames_.push_back(at);
    lastFrameAt_ = at;
    if (lastFrame_ != frame) {
      if (log_ != nullptr) {
        *log_ << "frame " << Hex(frame).toStdString() << std::endl;
      }
      showFrame(frame);
    }
    lastFrame_ = frame;
  }
  if (!frames.empty()) {
    showSignal(true);
  }
}

void BoardWindow::showFrame(const ControllerFrame& frame) {
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const int position = frame[1 + i];
    pulseText_[i]->setText(QString::fromStdString(PulseText(position)).trimmed());
    // QProgressBar ignores values outside its range, so an extreme position is clamped to move the
    // bar to its end; the text above keeps the unclamped width.
    const int micros = std::clamp(PulseMicroseconds(position), pulseBar_[i]->minimum(), pulseBar_[i]->maximum());
    if (pulseBar_[i]->value() != micros) {
      pulseBar_[i]->setValue(micros);
      QAccessibleEvent renamed(pulseBar_[i], QAccessible::NameChanged);
      QAccessible::updateAccessibility(&renamed);
    }
    // Byte 0 holds the outputs, lowest bit first: 0x05 lights the lamps labelled 1 and 3. The
    // positions follow from byte 1.
    lamps_[i]->setOn(frame[0] & (1u << i));
  }
  hex_->setText(QStringLiteral("Last frame: %1").arg(Hex(frame)));
}

void BoardWindow::showSignal(bool present) {
  signal_ = present;
  status_->setText(present ? QStringLiteral("Receiving") : QStringLiteral("No signal"));
}

void BoardWindow::showCounters() {
  rate_->setText(QStringLiteral("Frames per second: %1").arg(framesPerSecond()));
  errors_->setText(QStringLiteral("Framing errors: %1").arg(framingErrors()));
}

}  // namespace quintrel
