// The device library's process-wide settings: eighteen fixed keys, each with
// a type name and a value, all held as text. Keys never appear or disappear
// after creation; values change through setValue. Keys compare without
// regard to ASCII case.
#pragma once
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The most workers "thread/poolsize" may ask for. The pool runs work per
// board; a larger size only starts idle threads by the thousand, so it is
// refused where the setting is set and, should it be there, at the start.
inline constexpr std::int32_t kMaxWorkerPoolSize = 256;

class KorvaConfig {
 public:
  struct Entry {
    std::string key;
    std::string type;
    std::string value;
  };

  // The instance, created with the defaults on first use.
  static KorvaConfig& getInstance();
  // Drops the instance (life-cycle teardown); the next getInstance starts
  // again from the defaults.
  static void releaseInstance();

  KorvaConfig();
  virtual ~KorvaConfig();

  void loadDefaults();
  // The lookups take the key as a view: the simulator asks for a setting
  // on every bus byte, and no key text is copied for it.
  bool hasKey(std::string_view key) const;
  // Empty for a key that does not exist.
  std::string getValue(std::string_view key) const;
  // True when the value is "true", "1", "on" or "yes" (any case, whole text).
  bool isTrue(std::string_view key) const;
  // 0 for a key that does not exist; throws std::invalid_argument when the
  // value is not a whole decimal 32-bit integer.
  std::int32_t getInt(std::string_view key) const;
  // The whole text as a decimal 32-bit integer (a leading '+' allowed), as
  // getInt reads it; false when it is none.
  static bool parseInt(const std::string& text, std::int32_t& value);
  // Replaces the value of an existing key; false (and no change) otherwise.
  bool setValue(std::string_view key, const std::string& value);
  // All entries in key order.
  std::vector<Entry> entries() const;
  // Moves with every change of a value, every new set of defaults and every
  // release of the instance, process-wide; never 0. A reader that keeps a
  // value takes the count before reading it and reads again once the count
  // has moved.
  static std::uint64_t changeCount() noexcept;

 private:
  struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  struct Slot {
    std::string type;
    std::string value;
  };
  // Fills the index from the map; the caller holds the lock.
  void indexKeys();
  // The slot of the key, compared without regard to case; null when there
  // is none. The caller holds the lock.
  const Slot* findSlot(std::string_view key) const;

  // Room for folding a key on the stack; a longer key is folded on the heap.
  static constexpr std::size_t kFoldedKeyRoom = 64;

  // Readers on simulator, pool and sleep threads race writers from host
  // calls, so every access goes through the lock.
  mutable std::shared_mutex mutex_;  // guards map_, foldedKeys_ and byFoldedKey_
  std::map<std::string, Slot, CaseInsensitiveLess> map_;
  // The lookups go through a hash of the key folded to lower case: the
  // simulator asks for a setting on every bus byte. The views point into
  // foldedKeys_, the slots into map_, whose nodes never move.
  std::vector<std::string> foldedKeys_;
  std::unordered_map<std::string_view, Slot*> byFoldedKey_;
};
