// The structural check of the API configuration document: for every element
// whose name it knows, the checker registered under that name. The answer is
// one flag; the editor decides what an invalid document means.
#pragma once
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "xpugi/filter_tree_walker.h"

namespace exq {

class IfElementCheck {
 public:
  virtual ~IfElementCheck() = default;
  virtual bool check(const pugi::xml_node& element) = 0;
};

// Every required attribute non-empty, at least one child element of every
// required name.
class GenericElementChecker : public IfElementCheck {
 public:
  GenericElementChecker(std::vector<std::string> attributes, std::vector<std::string> children)
      : attributes_(std::move(attributes)), children_(std::move(children)) {}
  bool check(const pugi::xml_node& element) override;

 private:
  std::vector<std::string> attributes_;
  std::vector<std::string> children_;
};

// As GenericElementChecker, but only for the element at that path ("/root/a/b");
// an element of the same name elsewhere passes.
class GenericElementCheckerWithPath : public IfElementCheck {
 public:
  GenericElementCheckerWithPath(std::vector<std::string> attributes, std::vector<std::string> children,
                                std::string path)
      : generic_(std::move(attributes), std::move(children)), path_(std::move(path)) {}
  bool check(const pugi::xml_node& element) override;

 private:
  GenericElementChecker generic_;
  std::string path_;
};

// The element's trimmed text is one of the allowed values, case-sensitive.
class ElementTextValueChecker : public IfElementCheck {
 public:
  explicit ElementTextValueChecker(std::set<std::string> allowed) : allowed_(std::move(allowed)) {}
  bool check(const pugi::xml_node& element) override;

 private:
  std::set<std::string> allowed_;
};

// The entries of SimulatedEnclosures with their enclosure keys.
class SimulatedEnclosureCheck : public IfElementCheck {
 public:
  bool check(const pugi::xml_node& element) override;
};

// AIScale and the entries of SimulatedBoards with their board keys.
class SimulatedBoardCheck : public IfElementCheck {
 public:
  bool check(const pugi::xml_node& element) override;
};

// Accepts the elements the check has a checker for and skips all others, so
// the walk goes through the whole document.
class KorvaCfgNodeFilter : public xpugi::Traversal::NodeFilter {
 public:
  KorvaCfgNodeFilter();
  std::int32_t acceptNode(pugi::xml_node node) override;

 private:
  std::set<std::string> names_;
};

class KorvaCfgCheck {
 public:
  KorvaCfgCheck();
  // Whether every element below the node passed its checker.
  bool check(const pugi::xml_node& node);
  // The first element the last check refused, by its path and text
  // ("/vmpxi_api_config/Configuration/Simulation/SimulationMode holds
  // 'simmode_force'"); empty when it passed.
  const std::string& refusal() const { return refusal_; }
  // The walker's per-element step.
  void checkElement(pugi::xml_node& element);

 private:
  std::map<std::string, std::shared_ptr<IfElementCheck>> registry_;
  bool valid_ = true;
  std::string refusal_;
};

// A whole-text decimal number with an optional sign inside the signed 32-bit
// range; the documents' integer rule. False for anything else (empty too).
bool readCfgInteger(const std::string& text, std::int32_t& value);

}  // namespace exq
