// The seam registry and the one answer of a seam nobody filled.
#include "korva_core/Seam.h"

#include <string>

#include "ApiLog.h"
#include "PendingStrategyTable.h"

namespace korva_seams {
namespace {

// The vector is built on first use, so seam objects constructed during static initialization can
// register whatever the order of the source files.
std::vector<SeamBase*>& registry() {
  static std::vector<SeamBase*> seams;
  return seams;
}

}  // namespace

SeamNotFilled::SeamNotFilled(const char* name)
    : std::runtime_error(std::string("Seam not filled: ") + name), name_(name) {}

SeamBase::SeamBase(const char* name, int subsystem, const char* owner)
    : name_(name), subsystem_(subsystem), owner_(owner) {
  // The registry keeps a bare pointer and owns nothing; its order is the order of construction.
  registry().push_back(this);
}

void reportNotBuiltOnce(std::atomic_flag& reported, std::string_view what, std::string_view name,
                        std::string_view detailLead, std::string_view detail) noexcept {
  // test_and_set returns the old value, so of several threads racing here just one goes on to log.
  if (reported.test_and_set()) return;
  KORVA_LOG(LogOnWarning, "{}: {} ({}{})", what, name, detailLead, detail);
}

void SeamBase::reportUnfilled() const noexcept {
  reportNotBuiltOnce(reported_, "Seam not filled", name_, "waits for ", owner_);
}

void SeamBase::reportFilledTwice() const { throw std::logic_error(std::string("Seam filled twice: ") + name_); }

const std::vector<SeamBase*>& allSeams() { return registry(); }

std::vector<std::string> unfilledSeams() {
  std::vector<std::string> names;
  // An entry is the name and the subsystem number, such as "openCAN 19".
  for (const SeamBase* seam : registry())
    if (!seam->filled()) names.push_back(std::string(seam->name()) + " " + std::to_string(seam->subsystem()));
  return names;
}

// Seams are emptied but stay registered, so they count as unfilled again and accept a new fill.
void clearAllSeams() {
  for (SeamBase* seam : registry()) seam->clear();
}

}  // namespace korva_seams
