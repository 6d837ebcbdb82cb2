// Entries a start keeps for the board listing they were made from, so that
// boards of one kind do work once: a start over another listing forgets
// them. The listing is held, so no other listing can take its address, and
// it is never changed in place. A few kinds of board per system: a full
// list means changed documents, whose entries are not asked for again, and
// is forgotten. Boards are prepared on several threads: the list is guarded
// by a mutex, and an entry, shared with its readers, is only read once made.
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}

template <class Entry>
class ListingKeptEntries {
 public:
  static constexpr std::size_t kMostEntries = 16;

  // The entries kept for `listing`: none for another listing. Read without
  // the lock by the caller.
  std::vector<std::shared_ptr<const Entry>> entriesFor(const pugi::xml_document* listing) const {
    std::lock_guard lock(mutex_);
    if (!listing || listing != listing_.get()) return {};
    return entries_;
  }

  // Keeps the entry for `listing`, the board listing it was made from.
  void keep(std::shared_ptr<const pugi::xml_document> listing, std::shared_ptr<const Entry> entry) {
    if (!listing || !entry) return;
    std::lock_guard lock(mutex_);
    if (listing != listing_ || entries_.size() >= kMostEntries) entries_.clear();
    listing_ = std::move(listing);
    entries_.push_back(std::move(entry));
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    listing_.reset();
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const pugi::xml_document> listing_;
  std::vector<std::shared_ptr<const Entry>> entries_;
};
