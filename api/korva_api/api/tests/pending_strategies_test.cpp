// The pending strategy list against the assembled library and the board
// listings: no name is both built and listed, and every strategy name a
// listing gives is built or listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "IfUpdateARef.h"
#include "IfUpdateCan.h"
#include "KorvaBackends.h"
#include "ParamUpdateChannelBdCnt.h"
#include "TrimCommands.h"
#include "korva_core/PendingStrategies.h"
#include "korva_core/Wiring.h"

namespace {

using BuiltCheck = std::function<bool(std::string_view name)>;

// Whether the library holds a strategy of the name, by the description key
// that names it: the named back-end factories of the slot list (several
// slots may share a key) and the strategies chosen outside the slots.
std::map<std::string, std::vector<BuiltCheck>> builtChecks() {
  std::map<std::string, std::vector<BuiltCheck>> checks;
// Appending instead of assigning lets slots that share a key each add their own check. The factory
// argument is pasted in as a member name, and backendFactories() is called when a check runs, not
// when the map is built.
#define KORVA_PENDING_TEST_SLOT_Key(key, factory) \
  checks[key].push_back([](std::string_view name) { return backendFactories().factory.knows(name); });
#define KORVA_PENDING_TEST_SLOT_SharedKey KORVA_PENDING_TEST_SLOT_Key
#define KORVA_PENDING_TEST_SLOT_Mcu KORVA_PENDING_TEST_SLOT_Key
// Slots of this rule and the three below expand to nothing, so they add no key to the map.
#define KORVA_PENDING_TEST_SLOT_Board(...)
#define KORVA_PENDING_TEST_SLOT_Receiver(...)
#define KORVA_PENDING_TEST_SLOT_Can(...)
#define KORVA_PENDING_TEST_SLOT_CanView(...)
#define KORVA_PENDING_TEST_SLOT_Dma(...)
// The rule token is pasted onto the prefix to pick one of the macros above: rule Key with key K
// and argument f becomes KORVA_PENDING_TEST_SLOT_Key(K, f). __VA_OPT__ drops the comma when a slot
// has nothing after its key.
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, key, ...) \
  KORVA_PENDING_TEST_SLOT_##rule(key __VA_OPT__(, ) __VA_ARGS__)
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
  checks["Updater/ARefUpdateType"].push_back(&param_update_a_ref::knowsARefUpdater);
  // A check takes only the name, so the lambda fixes the trim kind for this key.
  checks["Updater/ResCmrUpdateType"].push_back(
      [](std::string_view name) { return knowsTrimStrategy(TrimKind::ResCmr, name); });
  checks["Updater/CtrimmUpdateType"].push_back(
      [](std::string_view name) { return knowsTrimStrategy(TrimKind::CTrimm, name); });
  checks["Updater/BdCntUpdateType"].push_back([](std::string_view name) { return bdCntUpdaterNamed(name) != nullptr; });
  // Chosen by the board's archetype, not by a description key.
  checks[param_update_can::kTerminationSlot].push_back(&param_update_can::knowsTerminationUpdater);
  return checks;
}

// One check that knows the name is enough, whichever of the slots sharing the key it came from; an
// empty list gives false.
bool built(const std::vector<BuiltCheck>& checks, std::string_view name) {
  for (const BuiltCheck& check : checks)
    if (check(name)) return true;
  return false;
}

// The slot is a key of the check map; the file serves only the failure message.
struct ListedName {
  std::string file;
  std::string slot;
  std::string name;
};

// The strategy names of every board description in the listing files.
std::vector<ListedName> listingStrategyNames(const std::map<std::string, std::vector<BuiltCheck>>& checks) {
  std::vector<ListedName> names;
  for (const auto& entry : std::filesystem::directory_iterator(KORVA_BOARD_LISTINGS)) {
    if (entry.path().extension() != ".xml") continue;
    pugi::xml_document document;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: an
    // unreadable file fails the test, and the scan goes on.
    EXPECT_TRUE(document.load_file(entry.path().c_str())) << entry.path();
    for (const pugi::xpath_node& base : document.select_nodes("//BoardSetup/BaseBoard")) {
      for (const auto& [slot, unused] : checks) {
        // The key doubles as an element path below BaseBoard: "Updater/ARefUpdateType" is the
        // ARefUpdateType child of Updater. A board without that element adds nothing, while an
        // element without text adds an empty name.
        const pugi::xml_node node = base.node().first_element_by_path(slot.c_str());
        if (node) names.push_back({entry.path().filename().string(), slot, node.child_value()});
      }
    }
  }
  return names;
}

class PendingStrategies : public ::testing::Test {
 protected:
  void SetUp() override { korva_core::ensureWired(); }
  // Initialised with the fixture object, so before SetUp() runs the wiring; the checks themselves
  // are called only in the test bodies.
  const std::map<std::string, std::vector<BuiltCheck>> checks_ = builtChecks();
};

TEST_F(PendingStrategies, EveryListedSlotIsOneTheLibraryChoosesBy) {
  for (const korva_seams::PendingStrategy& entry : korva_seams::pendingStrategies())
    EXPECT_TRUE(checks_.count(entry.slot)) << entry.slot << " " << entry.name;
}

TEST_F(PendingStrategies, NoListedNameIsBuilt) {
  for (const korva_seams::PendingStrategy& entry : korva_seams::pendingStrategies()) {
    const auto slot = checks_.find(entry.slot);
    // EveryListedSlotIsOneTheLibraryChoosesBy already reports a slot without checks.
    if (slot == checks_.end()) continue;
    EXPECT_FALSE(built(slot->second, entry.name))
        << entry.slot << " " << entry.name << " is built: take it off the pending strategy list";
  }
}

TEST_F(PendingStrategies, EveryArchetypeWithATerminationIsBuiltOrListed) {
  // A name that is both built and listed passes here, but NoListedNameIsBuilt catches it.
  for (std::string_view name : param_update_can::terminationFamilyNames())
    EXPECT_TRUE(param_update_can::knowsTerminationUpdater(name) ||
                korva_seams::isPendingStrategy(param_update_can::kTerminationSlot, name))
        << name << " is neither built nor on the pending strategy list";
}

TEST_F(PendingStrategies, EveryNameTheListingsGiveIsBuiltOrListed) {
  const std::vector<ListedName> names = listingStrategyNames(checks_);
  // Without any names the loop below would pass having checked nothing.
  ASSERT_FALSE(names.empty()) << "no strategy names in " << KORVA_BOARD_LISTINGS;
  for (const ListedName& listed : names) {
    // at() finds every slot, because the names were collected by walking the keys of this same
    // map.
    EXPECT_TRUE(built(checks_.at(listed.slot), listed.name) || korva_seams::isPendingStrategy(listed.slot, listed.name))
        << listed.file << ": " << listed.slot << " " << listed.name
        << " is neither built nor on the pending strategy list";
  }
}

}  // namespace
