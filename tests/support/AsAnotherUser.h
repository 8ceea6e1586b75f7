#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

#include <grp.h>
#include <unistd.h>

// The superuser acting as another user, in no group, until the guard ends:
// the saved user stays root, so the process can become root again. Anyone
// else stays who they are (acting() is false).
class AsAnotherUser {
public:
  explicit AsAnotherUser(uid_t uid) {
    if (::getuid() != 0) {
      return;
    }
    groups_.resize(std::size_t(std::max(::getgroups(0, nullptr), 0)));
    groups_.resize(std::size_t(std::max(::getgroups(int(groups_.size()), groups_.data()), 0)));
    if (::setgroups(0, nullptr) != 0) {
      return;  // nothing changed, as in a user namespace of one user
    }
    acting_ = ::setresgid(gid_t(uid), gid_t(uid), 0) == 0 && ::setresuid(uid, uid, 0) == 0;
    if (!acting_) {
      restore();
    }
  }
  ~AsAnotherUser() {
    if (acting_) {
      restore();
    }
  }
  AsAnotherUser(const AsAnotherUser&) = delete;
  AsAnotherUser& operator=(const AsAnotherUser&) = delete;

  bool acting() const { return acting_; }

private:
  void restore() {
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0) {
      qFatal("could not become root again");
    }
  }

  std::vector<gid_t> groups_;
  bool acting_ = false;
};
