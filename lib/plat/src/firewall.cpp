// The simulated firewall's store and its journaled changes.
#include "plat/firewall.h"

#include <unistd.h>

#include <filesystem>
#include <pugixml.hpp>
#include <system_error>

#include "plat/error.h"
#include "plat/journal.h"
#include "plat/root.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

// The store's document; false for a store that exists but does not read
// as one. A missing store is an empty firewall.
bool loadStore(pugi::xml_document& document) {
  std::error_code error;
  const fs::path path = firewallStorePath();
  if (!fs::exists(path, error) && !error) {
    document.append_child("FirewallRules");
    return true;
  }
  return document.load_file(path.c_str()) && document.child("FirewallRules");
}

// Written beside and renamed over the store, so that a reader never sees
// half a file.
bool saveStore(const pugi::xml_document& document) {
  const fs::path path = firewallStorePath();
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  const fs::path next = path.string() + ".new." + std::to_string(::getpid());
  if (!document.save_file(next.c_str(), "  ")) return false;
  fs::rename(next, path, error);
  return !error;
}

FirewallRuleRecord recordOf(pugi::xml_node rule) {
  FirewallRuleRecord record;
  record.name = rule.attribute("name").value();
  record.description = rule.attribute("description").value();
  record.application = rule.attribute("application").value();
  record.protocol = rule.attribute("protocol").as_llong(256);
  record.localPorts = rule.attribute("localPorts").value();
  record.profiles = rule.attribute("profiles").as_llong(0);
  record.action = rule.attribute("action").as_llong(1);
  record.enabled = rule.attribute("enabled").as_bool(true);
  return record;
}

bool openable(const pugi::xml_document& document) {
  return !document.child("FirewallRules").attribute("openFails").as_bool(false);
}

}  // namespace

std::string firewallStorePath() { return (platRoot() / "firewall" / "rules.xml").string(); }

bool firewallOpen(long* currentProfiles) {
  pugi::xml_document document;
  if (!loadStore(document) || !openable(document)) return failWith(ERROR_GEN_FAILURE);
  if (currentProfiles) *currentProfiles = document.child("FirewallRules").attribute("currentProfiles").as_llong(4);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool firewallListRules(std::vector<FirewallRuleRecord>* rules) {
  if (!rules) return failWith(ERROR_INVALID_PARAMETER);
  rules->clear();
  pugi::xml_document document;
  if (!loadStore(document) || !openable(document)) return failWith(ERROR_GEN_FAILURE);
  pugi::xml_node root = document.child("FirewallRules");
  const long long limit = root.attribute("listFailsAfter").as_llong(-1);
  for (pugi::xml_node rule : root.children("Rule")) {
    if (limit >= 0 && static_cast<long long>(rules->size()) >= limit) return failWith(ERROR_GEN_FAILURE);
    rules->push_back(recordOf(rule));
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool firewallAddRule(const FirewallRuleRecord& rule) {
  if (!isElevated()) return failWith(ERROR_ACCESS_DENIED);
  pugi::xml_document document;
  if (!loadStore(document) || !openable(document)) return failWith(ERROR_GEN_FAILURE);
  pugi::xml_node node = document.child("FirewallRules").append_child("Rule");
  node.append_attribute("name") = rule.name.c_str();
  node.append_attribute("description") = rule.description.c_str();
  node.append_attribute("application") = rule.application.c_str();
  node.append_attribute("protocol") = static_cast<long long>(rule.protocol);
  node.append_attribute("localPorts") = rule.localPorts.c_str();
  node.append_attribute("profiles") = static_cast<long long>(rule.profiles);
  node.append_attribute("action") = static_cast<long long>(rule.action);
  node.append_attribute("enabled") = rule.enabled;
  if (!saveStore(document)) return failWith(ERROR_GEN_FAILURE);
  journalCall("FirewallAddRule", {{"name", rule.name},
                                  {"description", rule.description},
                                  {"application", rule.application},
                                  {"protocol", static_cast<std::int64_t>(rule.protocol)},
                                  {"localPorts", rule.localPorts},
                                  {"profiles", static_cast<std::int64_t>(rule.profiles)},
                                  {"action", static_cast<std::int64_t>(rule.action)},
                                  {"enabled", rule.enabled}});
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool firewallRemoveRule(const std::string& name, const std::string& application) {
  if (!isElevated()) return failWith(ERROR_ACCESS_DENIED);
  pugi::xml_document document;
  if (!loadStore(document) || !openable(document)) return failWith(ERROR_GEN_FAILURE);
  pugi::xml_node root = document.child("FirewallRules");
  for (pugi::xml_node rule : root.children("Rule")) {
    if (name != rule.attribute("name").value() || application != rule.attribute("application").value()) continue;
    root.remove_child(rule);
    if (!saveStore(document)) return failWith(ERROR_GEN_FAILURE);
    journalCall("FirewallRemoveRule", {{"name", name}, {"application", application}});
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  return failWith(ERROR_FILE_NOT_FOUND);
}

}  // namespace plat
