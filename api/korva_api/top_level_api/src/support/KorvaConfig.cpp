// The settings map and its fixed keys.
#include "KorvaConfig.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <stdexcept>

#include "plat/system.h"
#include "uni/singleton.h"

namespace {

// ASCII only, as the keys are: no locale is consulted, so the lookups the
// simulator makes per bus byte stay cheap.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return i == a.size() && b[i] == '\0';
}

// Starts at 1: a reader's "never read" is 0.
std::atomic<std::uint64_t> g_changes{1};

void noteChange() noexcept { g_changes.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace

std::uint64_t KorvaConfig::changeCount() noexcept { return g_changes.load(std::memory_order_acquire); }

bool KorvaConfig::CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const noexcept {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lowerAscii(x) < lowerAscii(y); });
}

KorvaConfig& KorvaConfig::getInstance() { return uni::Singleton<KorvaConfig>::getOrCreateInstance(); }

void KorvaConfig::releaseInstance() {
  uni::Singleton<KorvaConfig>::releaseInstance();
  noteChange();
}

KorvaConfig::KorvaConfig() { loadDefaults(); }

KorvaConfig::~KorvaConfig() = default;

void KorvaConfig::loadDefaults() {
  // The pool's work is the boards' start and their open, close and reset,
  // which mostly wait on the boards' buses and settle times: the machine's
  // processors, not those the process may run on, so a start on two
  // allowed cores still waits for its boards side by side.
  const std::string processors = std::to_string(plat::machineProcessorCount());
  const Entry defaults[] = {
      {"thread/enabled", "bool", "false"},
      {"thread/poolsize", "int", processors},
      {"xml/allowcachedmergeresult", "bool", "false"},
      {"simulation/mode", "ApiSimulationMode", "SIMMODE_NORMAL"},
      {"simulation/simulatedenclosures", "std::string", ""},
      {"simulation/simulatedboards", "std::string", ""},
      {"simulation/loadsafedefaulteeprom", "bool", "false"},
      {"log/level", "std::string", ""},
      {"log/type", "std::string", ""},
      {"log/write_mode", "std::string", ""},
      {"enclosure_e2prom/redirect_file", "std::string", ""},
      {"exclusive_lock/custom_path", "std::string", ""},
      {"xml/configresultdocumentverbose", "bool", "false"},
      {"asserts/silent", "bool", "false"},
      {"sleeps/skip", "bool", "false"},
      {"i2c_sim/limit_speed", "bool", "true"},
      {"korva_67xx_ao/fgen_lut_length", "int", "65536"},
      {"korva_67xx_ao/fgen_phase_width", "int", "48"},
  };
  std::unique_lock lock(mutex_);
  for (const Entry& e : defaults) map_.insert_or_assign(e.key, Slot{e.type, e.value});
  indexKeys();
  noteChange();
}

void KorvaConfig::indexKeys() {
  byFoldedKey_.clear();
  foldedKeys_.clear();
  foldedKeys_.reserve(map_.size());
  for (const auto& entry : map_) {
    std::string folded = entry.first;
    for (char& c : folded) c = lowerAscii(c);
    foldedKeys_.push_back(std::move(folded));
  }
  // The views are taken once every folded key has its final place.
  auto folded = foldedKeys_.begin();
  for (auto& entry : map_) byFoldedKey_.emplace(*folded++, &entry.second);
}

const KorvaConfig::Slot* KorvaConfig::findSlot(std::string_view key) const {
  char buffer[kFoldedKeyRoom];
  std::string longKey;
  char* folded = buffer;
  if (key.size() > sizeof buffer) {
    longKey.resize(key.size());
    folded = longKey.data();
  }
  for (std::size_t i = 0; i < key.size(); ++i) folded[i] = lowerAscii(key[i]);
  const auto it = byFoldedKey_.find(std::string_view(folded, key.size()));
  return it == byFoldedKey_.end() ? nullptr : it->second;
}

bool KorvaConfig::hasKey(std::string_view key) const {
  std::shared_lock lock(mutex_);
  return findSlot(key) != nullptr;
}

std::string KorvaConfig::getValue(std::string_view key) const {
  std::shared_lock lock(mutex_);
  const Slot* slot = findSlot(key);
  return slot == nullptr ? std::string() : slot->value;
}

bool KorvaConfig::isTrue(std::string_view key) const {
  std::shared_lock lock(mutex_);
  const Slot* slot = findSlot(key);
  if (slot == nullptr) return false;
  for (const char* word : {"true", "1", "on", "yes"})
    if (equalsIgnoreCase(slot->value, word)) return true;
  return false;
}

std::int32_t KorvaConfig::getInt(std::string_view key) const {
  std::string text;
  {
    std::shared_lock lock(mutex_);
    const Slot* slot = findSlot(key);
    if (slot == nullptr) return 0;
    text = slot->value;
  }
  std::int32_t value = 0;
  if (!parseInt(text, value))
    throw std::invalid_argument("bad integer setting " + std::string(key) + ": \"" + text + "\"");
  return value;
}

bool KorvaConfig::parseInt(const std::string& text, std::int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes a '-' but not a '+'.
  if (first != last && *first == '+' && (last - first) > 1 && first[1] != '-') ++first;
  auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last && !text.empty();
}

bool KorvaConfig::setValue(std::string_view key, const std::string& value) {
  std::unique_lock lock(mutex_);
  // The index holds the slots of the map, which only this object changes.
  Slot* slot = const_cast<Slot*>(findSlot(key));
  if (slot == nullptr) return false;
  slot->value = value;
  noteChange();
  return true;
}

std::vector<KorvaConfig::Entry> KorvaConfig::entries() const {
  std::shared_lock lock(mutex_);
  std::vector<Entry> out;
  out.reserve(map_.size());
  for (const auto& [key, slot] : map_) out.push_back({key, slot.type, slot.value});
  return out;
}
