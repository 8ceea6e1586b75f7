#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

// quintrel-private-world runs each test in a world of its own: its own
// pseudo-terminals, lock folders, /tmp, processes and network. It leaves
// this variable naming the mount namespace it made, so that a test which
// mounts things itself can make sure they stay in there.
inline constexpr char PRIVATE_WORLD_MARK[] = "QUINTREL_PRIVATE_WORLD";

// The mount namespace this process is in, as the system names it ("mnt:[4026532843]").
inline std::string MountNamespace() {
  char name[64] = {};
  const ssize_t length = ::readlink("/proc/self/ns/mnt", name, sizeof name - 1);
  return length > 0 ? std::string(name, std::size_t(length)) : std::string();
}

inline bool InPrivateWorld() {
  const char* mark = std::getenv(PRIVATE_WORLD_MARK);
  return mark != nullptr && !MountNamespace().empty() && MountNamespace() == mark;
}
