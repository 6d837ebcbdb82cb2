// What the tests of the acquisition section readers share: a document
// parsed from a text, and a property's dump.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessNode.h"
#include "Property.h"

namespace acq_reader_test {

class ParsedAcqDocument {
 public:
  explicit ParsedAcqDocument(const char* text) { loaded_ = doc_.load_string(text); }
  pugi::xml_node root() const { return doc_.document_element(); }
  bool loaded() const { return static_cast<bool>(loaded_); }

 private:
  pugi::xml_document doc_;
  pugi::xml_parse_result loaded_;
};

// The documents of one test, kept while the board refers to their texts.
// read() walks the children of <ChannelProperties>inner</ChannelProperties>
// through the table.
class ChannelSectionDocuments {
 public:
  void read(const HandlerTable& table, Prop::Board* board, const std::string& inner) {
    const std::string text = "<ChannelProperties>" + inner + "</ChannelProperties>";
    docs_.push_back(std::make_unique<ParsedAcqDocument>(text.c_str()));
    ASSERT_TRUE(docs_.back()->loaded()) << text;
    ProcessNode(docs_.back()->root(), table, board, 0, nullptr);
  }
  pugi::xml_node lastRoot() const { return docs_.back()->root(); }

 private:
  std::vector<std::unique_ptr<ParsedAcqDocument>> docs_;
};

inline std::string dumpOfAcqProperty(const Prop::Property* property) {
  if (property == nullptr) return "(missing)";
  std::ostringstream os;
  property->dump(os, 1);
  return os.str();
}

// The values in list order, as text.
inline std::string acqValueTexts(const Prop::Property* property) {
  if (property == nullptr) return "(missing)";
  std::string out;
  for (const auto& element : property->values) {
    if (!out.empty()) out += ",";
    out += element.value.toString();
  }
  return out;
}

}  // namespace acq_reader_test
