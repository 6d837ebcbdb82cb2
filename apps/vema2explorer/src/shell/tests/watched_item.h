// A tree item that notes the thread it ends on, for the tests that check
// where the rows a tree lets go of, and the items only they held, end.
#pragma once
#include <atomic>
#include <thread>

#include "exq/system_tree_item.h"

namespace shell_test {

class WatchedItem : public exq::InfoItem {
 public:
  explicit WatchedItem(std::atomic<std::thread::id>& endedOn) : endedOn_(endedOn) {}
  ~WatchedItem() override { endedOn_ = std::this_thread::get_id(); }

 private:
  std::atomic<std::thread::id>& endedOn_;
};

}  // namespace shell_test
