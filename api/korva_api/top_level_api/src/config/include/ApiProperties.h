// The API-level string properties: targets whose first segment is
// "driver" ("driver/api", "driver/sys", "driver/api/config[/path]",
// "driver/api/KorvaSystemSim[/1WireDevice|/SimBehaviour]") or "system".
// The string router hands such targets here whole; segments and items
// compare without regard to case.
//
// Results: 0; 100008 (ERR_TARGET_UNKNOWN) for a target or item that is
// none of these; 100010 for a set on a read-only item; the codes of each
// item otherwise.
#pragma once
#include <string>
#include <vector>

int getApiLevelProperty(const std::string& target, const std::string& item, std::string& value);
int setApiLevelProperty(const std::string& target, const std::string& item, const std::string& value);

// True when the target's first segment is "driver" or "system".
bool isApiLevelTarget(const std::string& target);

// One item of an API-level target's table: its name (null: every item) and
// whether a set of it is taken.
struct ApiLevelItem {
  const char* item;
  bool settable;
};
// The items of the target's table in lookup order; none for a target that
// is none of these.
std::vector<ApiLevelItem> apiLevelItems(const std::string& target);
