// Recording property rows behind the real router for the configuration
// document tests: every item of the acquisition, AI, counter and signal
// source targets is answered from a table of values and codes, and every
// call is recorded. The board-information table is the library's own.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "korva_test/plat_root.h"

namespace config_test {

struct RowCall {
  int kind;
  int board;
  std::string where;  // the sub-target's text as the router parsed it
  std::string item;
  std::string value;
};

struct RecordedRows {
  // Keyed by "<sub-target text>/<item>", e.g. "AI0/Range", "SystemTime/Year".
  std::map<std::string, std::string> values;
  std::map<std::string, int> getCodes;
  std::map<std::string, int> setCodes;
  // What a set stores instead of the value it was given.
  std::map<std::string, std::string> stored;
  // Run after a set that returned 0 or a warning.
  std::map<std::string, std::function<void()>> afterSet;
  std::vector<RowCall> gets;
  std::vector<RowCall> sets;

  std::vector<std::string> setsOf(const std::string& key) const;
  std::vector<std::string> setOrder() const;  // every set as key=value
};
RecordedRows& recordedRows();

class ConfigDocumentTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The board count, each board with one AI, counter and reference channel
  // and the property document below.
  void useBoards(int count, const char* propertyDocument);
  // One board of the default configuration's property document, its reset
  // recorded, its sample rate and AI0 range answered.
  void useOneItemsBoard();
  void setVerbose(bool verbose);
  static std::string text(const pugi::xml_node& node);
  static std::string text(const pugi::xml_document* document);
};

}  // namespace config_test
