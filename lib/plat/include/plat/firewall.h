// The machine's firewall as the explorer sees it, simulated in
// <plat root>/firewall/rules.xml: the root `FirewallRules` holds one `Rule`
// element per rule in enumeration order, with the attributes `name`,
// `description`, `application`, `protocol`, `localPorts`, `profiles`,
// `action` (0 block, 1 allow) and `enabled`. The root's attributes set the
// machine's state and the failures tests ask for:
//   currentProfiles="2"   the profile types in force (default 4, public)
//   openFails="true"      the policy cannot be opened
//   listFailsAfter="n"    a listing fails after handing out n rules
// A missing file is an empty firewall. Adding and removing need rights
// (isElevated) and are journaled ("FirewallAddRule" with every field,
// "FirewallRemoveRule" with name and application).
#pragma once
#include <string>
#include <vector>

namespace plat {

struct FirewallRuleRecord {
  std::string name;
  std::string description;
  std::string application;
  long protocol = 256;
  std::string localPorts;
  long profiles = 0;
  long action = 1;
  bool enabled = true;
};

// Each call reads the store anew. False with the last error set:
// ERROR_GEN_FAILURE for a store that cannot be read or a failure asked
// for, ERROR_ACCESS_DENIED without rights, ERROR_FILE_NOT_FOUND for a rule
// to remove that is not there.
bool firewallOpen(long* currentProfiles);
// The rules in order; on failure `rules` holds those read before it.
bool firewallListRules(std::vector<FirewallRuleRecord>* rules);
bool firewallAddRule(const FirewallRuleRecord& rule);
// Removes the first rule of that name and application (exact comparison):
// a name alone could name another program's rule.
bool firewallRemoveRule(const std::string& name, const std::string& application);

std::string firewallStorePath();

}  // namespace plat
