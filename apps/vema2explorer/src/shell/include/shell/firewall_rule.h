// The explorer's own firewall rule: at every start the firewall must hold an
// allow rule for the program file; when making it so needs rights, a copy
// of the program is started elevated to do it.
#pragma once
#include <string>
#include <vector>

namespace vema2explorer {

struct FirewallRule {
  std::string name;
  long protocol = 0;
  std::string localPorts;
  std::string applicationName;
  std::string description;
  long action = 1;  // 0 block, 1 allow
};

// The policy of one firewall operation: opened by its constructor (failure
// throws std::runtime_error with the text the operation reports) and
// closed with it.
class FirewallPolicy {
 public:
  FirewallPolicy();
  // The current profile types and the public profile (4).
  long profiles() const { return profiles_; }

 private:
  long profiles_ = 0;
};

// The rule the explorer wants for the program file at `programPath`.
FirewallRule explorerFirewallRule(const std::string& programPath);

// Each writes its failure's text and a line end to standard error. The
// listing gives the rules read before a failure.
std::vector<FirewallRule> listFirewallRules();
bool addFirewallRule(const FirewallRule& rule);
// Removes every rule whose application name equals the rule's ignoring case.
bool removeFirewallRulesOfApplication(const FirewallRule& rule);

// The start-up check: removes the rules that block the program when one
// exists, adds the own rule when none is there; false when a change failed.
// Only an allow rule is the own rule: a blocking rule of the same name and
// path would otherwise keep the rule from being added and then be removed.
bool ensureFirewallRule(const FirewallRule& own);

// Starts the program (its absolute path) again elevated with the given
// arguments (quoted so that the copy receives them unchanged) and the
// options "--no-elevation" and "--add-fw-rule" once each at the end; waits
// for it and gives its exit code, 0 when it could not be started.
int relaunchElevated(const std::string& programPath, const std::vector<std::string>& arguments);

// The parameters of that start.
std::string elevatedParameters(const std::vector<std::string>& arguments);

}  // namespace vema2explorer
