/*
 * Keeps the poses in one vector whose order is the playing order. A pose is known only by its
 * position, so removing or moving one changes which pose an index means, while adding leaves
 * earlier indexes as they were.
 */
#include "core/PoseList.h"

#include <algorithm>
#include <utility>

namespace quintrel {

std::size_t CharacterCount(std::string_view utf8) {
  // Every byte but a continuation byte (10xxxxxx) starts a character.
  return std::size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

int PoseList::FirstFreeNumber(const std::function<std::string(int)>& nameFor) const {
  // Ends after at most size() + 1 tries, provided nameFor gives each number a different name. With
  // the names for 1 and 3 taken, it returns 2.
  for (int number = 1;; ++number) {
    const std::string name = nameFor(number);
    if (std::none_of(poses_.begin(), poses_.end(), [&](const Pose& pose) { return pose.name == name; })) {
      return number;
    }
  }
}

std::size_t PoseList::Add(std::string name, const std::array<std::uint8_t, CHANNEL_COUNT>& servoPos,
                          std::uint8_t ctrlBits) {
  // Travel and hold keep Pose's defaults, 1000 ms and 500 ms.
  Pose pose;
  pose.name = std::move(name);
  pose.servoPos = servoPos;
  pose.ctrlBits = ctrlBits;
  poses_.push_back(std::move(pose));
  return poses_.size() - 1;
}

void PoseList::Rename(std::size_t index, std::string name) { poses_[index].name = std::move(name); }

void PoseList::SetTravel(std::size_t index, std::chrono::milliseconds travel) { poses_[index].travel = travel; }

void PoseList::SetHold(std::size_t index, std::chrono::milliseconds hold) { poses_[index].hold = hold; }

void PoseList::Remove(std::size_t index) { poses_.erase(poses_.begin() + std::ptrdiff_t(index)); }

bool PoseList::MoveUp(std::size_t index) {
  if (index == 0) {
    return false;
  }
  std::swap(poses_[index - 1], poses_[index]);
  return true;
}

bool PoseList::MoveDown(std::size_t index) {
  // Adding to index avoids size() - 1, which would wrap round on an empty list.
  if (index + 1 >= poses_.size()) {
    return false;
  }
  std::swap(poses_[index], poses_[index + 1]);
  return true;
}

}  // namespace quintrel
