// The own firewall rule over the platform's firewall, and the elevated copy.
#include "shell/firewall_rule.h"

#include <cctype>
#include <iostream>
#include <stdexcept>

#include "plat/firewall.h"
#include "plat/process.h"

namespace vema2explorer {
namespace {

// Joined by OR to the profiles in use, so an added rule also covers the public profile: a current
// mask of 2 becomes 6, and 4 stays 4.
constexpr long kPublicProfile = 4;
constexpr const char* kRuleName = "VELMARIS Explorer";
// The elevated copy gets both options. With both set, explorerMain returns right after its
// firewall step, so the copy adds the rule and opens no window.
constexpr const char* kNoElevation = "--no-elevation";
constexpr const char* kAddRule = "--add-fw-rule";

void reportFailure(const std::string& text) { std::cerr << text << '\n'; }

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  // Equal lengths are required first; the loop then indexes both strings with one counter.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The record's profiles and enabled flag are not carried over, so the comparisons made on a
// FirewallRule do not see them.
FirewallRule ruleOf(const plat::FirewallRuleRecord& record) {
  FirewallRule rule;
  rule.name = record.name;
  rule.protocol = record.protocol;
  rule.localPorts = record.localPorts;
  rule.applicationName = record.application;
  rule.description = record.description;
  rule.action = record.action;
  return rule;
}

// Name, protocol, ports and path must match exactly, the path in its letter case too, and the
// action must be 1, which allows. The description does not count.
bool isOwnRule(const FirewallRule& rule, const FirewallRule& own) {
  return rule.name == own.name && rule.protocol == own.protocol && rule.localPorts == own.localPorts &&
         rule.applicationName == own.applicationName && rule.action == 1;
}

// An argument that the option parser reads as one of the two options the
// copy is given anyway (itself or an abbreviation of it).
bool namesElevationOption(const std::string& argument) {
  // Leaves "-h" and a bare "--" alone. Longer beginnings match: "--no" and "--add-fw" are dropped
  // from the copy's arguments, "--lang" is kept.
  if (argument.size() <= 2) return false;
  for (const std::string option : {kNoElevation, kAddRule})
    if (option.compare(0, argument.size(), argument) == 0) return true;
  return false;
}

}  // namespace

// Throws when the firewall cannot be opened. The functions below create the policy inside their
// try block, which turns this into a reported failure.
FirewallPolicy::FirewallPolicy() {
  long current = 0;
  if (!plat::firewallOpen(&current)) throw std::runtime_error("CoCreateInstance for INetFwPolicy2 failed");
  profiles_ = current | kPublicProfile;
}

// isOwnRule compares these values with the stored rules at each start, so changing the name,
// protocol or path here makes an earlier rule unrecognised and a new one is added. The ports keep
// their default.
FirewallRule explorerFirewallRule(const std::string& programPath) {
  FirewallRule rule;
  rule.name = kRuleName;
  rule.protocol = 256;
  rule.applicationName = programPath;
  rule.description = kRuleName;
  rule.action = 1;
  return rule;
}

std::vector<FirewallRule> listFirewallRules() {
  std::vector<FirewallRule> rules;
  try {
    FirewallPolicy policy;
    std::vector<plat::FirewallRuleRecord> records;
    // Records read before a listing failure are still copied, so the caller may get a partial list
    // along with the message on stderr. A firewall that does not open gives an empty list.
    bool complete = plat::firewallListRules(&records);
    for (const auto& record : records) rules.push_back(ruleOf(record));
    if (!complete) throw std::runtime_error("get_Rules failed");
  } catch (const std::exception& error) {
    reportFailure(error.what());
  }
  return rules;
}

bool addFirewallRule(const FirewallRule& rule) {
  try {
    FirewallPolicy policy;
    plat::FirewallRuleRecord record;
    record.name = rule.name;
    record.description = rule.description;
    record.application = rule.applicationName;
    record.protocol = rule.protocol;
    record.localPorts = rule.localPorts;
    // The profiles come from the opened policy and the action is always 1, whatever the passed
    // rule holds.
    record.profiles = policy.profiles();
    record.action = 1;
    record.enabled = true;
    if (!plat::firewallAddRule(record)) throw std::runtime_error("Firewall Rule Add failed");
    return true;
  } catch (const std::exception& error) {
    reportFailure(error.what());
    return false;
  }
}

bool removeFirewallRulesOfApplication(const FirewallRule& rule) {
  try {
    FirewallPolicy policy;
    std::vector<plat::FirewallRuleRecord> records;
    if (!plat::firewallListRules(&records)) throw std::runtime_error("get_Rules failed");
    for (const auto& record : records) {
      // Takes every rule of the program, allowing or blocking, comparing paths in any letter case.
      // Rules without an application are skipped because they belong to no program. A failed
      // removal stops the loop, and rules already removed stay removed.
      if (record.application.empty() || !equalIgnoringCase(record.application, rule.applicationName)) continue;
      if (!plat::firewallRemoveRule(record.name, record.application))
        throw std::runtime_error("Firewall Rule Remove failed");
    }
    return true;
  } catch (const std::exception& error) {
    reportFailure(error.what());
    return false;
  }
}

bool ensureFirewallRule(const FirewallRule& own) {
  const std::vector<FirewallRule> rules = listFirewallRules();
  bool haveOwn = false;
  bool blocked = false;
  for (const FirewallRule& rule : rules) {
    haveOwn = haveOwn || isOwnRule(rule, own);
    // Action 0 blocks. The path is compared more loosely than in isOwnRule, so a block rule
    // written with other capitals is found too.
    blocked = blocked || (rule.action == 0 && equalIgnoringCase(rule.applicationName, own.applicationName));
  }
  bool ok = true;
  if (blocked) ok = removeFirewallRulesOfApplication(own);
  // Removing took every rule of the program, the own one too.
  if (!haveOwn || blocked) ok = addFirewallRule(own) && ok;
  return ok;
}

std::string elevatedParameters(const std::vector<std::string>& arguments) {
  std::string parameters;
  for (const std::string& argument : arguments) {
    // Kept arguments would name an option that is appended below anyway, and the parser treats a
    // repeat as an error.
    if (namesElevationOption(argument)) continue;
    parameters += plat::quoteArgument(argument);
    parameters += ' ';
  }
  parameters += std::string(" ") + kNoElevation + " " + kAddRule;
  return parameters;
}

int relaunchElevated(const std::string& programPath, const std::vector<std::string>& arguments) {
  const std::string parameters = elevatedParameters(arguments);
  plat::SHELLEXECUTEINFOA info;
  // Keeps the process handle open for the wait and the exit code below; it must be closed here
  // afterwards.
  info.fMask = plat::SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "runas";
  info.lpFile = programPath.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = 5;
  // A copy that could not be started returns 0, the same value as a copy that ended with exit code
  // 0.
  if (!plat::ShellExecuteExA(&info)) return 0;
  // Blocks until the copy has ended, since the exit code is final only then.
  plat::WaitForSingleObject(info.hProcess, plat::INFINITE);
  plat::DWORD code = 0;
  plat::GetExitCodeProcess(info.hProcess, &code);
  plat::CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

}  // namespace vema2explorer
