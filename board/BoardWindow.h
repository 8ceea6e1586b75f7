#pragma once

#include "board/FrameDecoder.h"
#include "core/ServoLimits.h"

#include <QWidget>

#include <array>
#include <deque>
#include <optional>
#include <ostream>

class QLabel;
class QProgressBar;
class QSocketNotifier;
class QTimer;

namespace quintrel {

class Lamp;

// A controller board that exists only on screen: it reads the line from the
// master end of a pseudo-terminal and shows what a real board would apply.
class BoardWindow : public QWidget {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds NO_SIGNAL_AFTER{100};

  // Reads from lineFd, which stays the caller's; every received frame that
  // differs from the one before is written to log, if given.
  explicit BoardWindow(int lineFd, std::ostream* log = nullptr, QWidget* parent = nullptr);
  ~BoardWindow() override;

  std::optional<ControllerFrame> lastFrame() const { return lastFrame_; }
  bool signalPresent() const { return signal_; }
  long framingErrors() const { return decoder_.framingErrors(); }
  int framesPerSecond() const { return int(recentFrames_.size()); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void readLine();
  void watch();
  void accept(const std::vector<ControllerFrame>& frames, FrameDecoder::Clock::time_point at);
  void showFrame(const ControllerFrame& frame);
  void showSignal(bool present);
  void showCounters();

  const int lineFd_;
  std::ostream* log_;
  FrameDecoder decoder_;
  // One thread serves the board and whoever writes the line: bytes read late
  // may have waited since this moment.
  FrameDecoder::Clock::time_point lineSeenEmpty_{};
  std::optional<ControllerFrame> lastFrame_;
  FrameDecoder::Clock::time_point lastFrameAt_{};
  std::deque<FrameDecoder::Clock::time_point> recentFrames_;
  bool signal_ = false;

  std::array<QLabel*, CHANNEL_COUNT> pulseText_{};
  std::array<QProgressBar*, CHANNEL_COUNT> pulseBar_{};
  std::array<Lamp*, CHANNEL_COUNT> lamps_{};
  QLabel* status_ = nullptr;
  QLabel* rate_ = nullptr;
  QLabel* errors_ = nullptr;
  QLabel* hex_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* watchdog_ = nullptr;
};

}  // namespace quintrel
