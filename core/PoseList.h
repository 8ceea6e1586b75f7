#pragma once

#include "core/Pose.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

// What a list holds at most: enough for any show, small enough that a file
// of them stays well under a megabyte.
inline constexpr std::size_t POSE_COUNT_MAX = 1000;
inline constexpr std::size_t POSE_NAME_MAX = 64;  // characters
inline constexpr std::chrono::milliseconds POSE_TIME_MAX{600000};

// Characters in a UTF-8 text, as a reader counts them.
std::size_t CharacterCount(std::string_view utf8);

// The named poses in the order they play. Indexes are 0-based; a caller
// passes only indexes that exist.
class PoseList {
public:
  const std::vector<Pose>& poses() const { return poses_; }
  std::size_t size() const { return poses_.size(); }
  bool empty() const { return poses_.empty(); }
  bool full() const { return poses_.size() >= POSE_COUNT_MAX; }
  const Pose& at(std::size_t index) const { return poses_[index]; }

  // The smallest number from 1 up whose name no pose carries yet.
  int FirstFreeNumber(const std::function<std::string(int)>& nameFor) const;

  // Appended at the end, with the steps' usual times; its index.
  std::size_t Add(std::string name, const std::array<std::uint8_t, CHANNEL_COUNT>& servoPos, std::uint8_t ctrlBits);
  void Rename(std::size_t index, std::string name);
  void SetTravel(std::size_t index, std::chrono::milliseconds travel);
  void SetHold(std::size_t index, std::chrono::milliseconds hold);
  void Remove(std::size_t index);
  // False where the pose is at that end already.
  bool MoveUp(std::size_t index);
  bool MoveDown(std::size_t index);
  // All at once, as a file brings them.
  void Replace(std::vector<Pose> poses) { poses_ = std::move(poses); }

private:
  std::vector<Pose> poses_;
};

}  // namespace quintrel
