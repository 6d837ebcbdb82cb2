// The settings map and its fixed keys.
#include "KorvaConfig.h"

#include <algorithm>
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

}  // namespace

bool KorvaConfig::CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const noexcept {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lowerAscii(x) < lowerAscii(y); });
}

KorvaConfig& KorvaConfig::getInstance() { return uni::Singleton<KorvaConfig>::getOrCreateInstance(); }

void KorvaConfig::releaseInstance() { uni::Singleton<KorvaConfig>::releaseInstance(); }

KorvaConfig::KorvaConfig() { loadDefaults(); }

KorvaConfig::~KorvaConfig() = default;

void KorvaConfig::loadDefaults() {
  const std::string processors = std::to_string(plat::getProcessorCount());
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
}

bool KorvaConfig::hasKey(std::string_view key) const {
  std::shared_lock lock(mutex_);
  return map_.count(key) != 0;
}

std::string KorvaConfig::getValue(std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto it = map_.find(key);
  return it == map_.end() ? std::string() : it->second.value;
}

bool KorvaConfig::isTrue(std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto it = map_.find(key);
  if (it == map_.end()) return false;
  for (const char* word : {"true", "1", "on", "yes"})
    if (equalsIgnoreCase(it->second.value, word)) return true;
  return false;
}

std::int32_t KorvaConfig::getInt(std::string_view key) const {
  std::string text;
  {
    std::shared_lock lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return 0;
    text = it->second.value;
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
  auto it = map_.find(key);
  if (it == map_.end()) return false;
  it->second.value = value;
  return true;
}

std::vector<KorvaConfig::Entry> KorvaConfig::entries() const {
  std::shared_lock lock(mutex_);
  std::vector<Entry> out;
  out.reserve(map_.size());
  for (const auto& [key, slot] : map_) out.push_back({key, slot.type, slot.value});
  return out;
}
