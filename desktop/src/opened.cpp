#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {

void Opened::insert(std::string id, Archive archive) {
  std::lock_guard lock(mutex_);
  // Assigning over a present record frees the old one here, under the lock.
  archives_.insert_or_assign(std::move(id), std::move(archive));
}

void Opened::remove(std::string_view id) {
  std::lock_guard lock(mutex_);
  if (auto it = archives_.find(id); it != archives_.end()) archives_.erase(it);
}

bool Opened::contains(std::string_view id) const {
  std::lock_guard lock(mutex_);
  return archives_.find(id) != archives_.end();
}

std::size_t Opened::size() const {
  std::lock_guard lock(mutex_);
  return archives_.size();
}

}  // namespace zelvanto::desktop
