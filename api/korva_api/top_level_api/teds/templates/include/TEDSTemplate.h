// The IEEE 1451.4 template library: the templates the template description
// files define, grouped by manufacturer ID, each a tree of template nodes.
// The library is filled while the driver starts and only read afterwards,
// so any number of threads may decode and encode with it then.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "TDLNodes.h"
#include "TEDSTemplateInstance.h"

class TEDSBitStream;

class TEDSTemplate {
 public:
  TEDSTemplate();
  ~TEDSTemplate();
  TEDSTemplate(const TEDSTemplate&) = delete;
  TEDSTemplate& operator=(const TEDSTemplate&) = delete;

  void setHeader(std::int32_t manufacturerIdIn, std::int32_t templateIdIn, std::string nameIn,
                 std::int32_t templateIdBitsIn);
  void setTdlVersion(std::int32_t version) { tdlVersion = version; }
  // Appends a top-level node; the template owns it from then on.
  void addNode(std::unique_ptr<teds::tdl::nodes::Node> node);
  const teds::tdl::nodes::NodeList& nodes() const { return nodes_; }

  // Same manufacturer ID, template ID and TDL version.
  bool isSame(const TEDSTemplate& other) const;

  // The nodes of class T, breadth-first: the top-level nodes, then the
  // contents of arrays and cases in the order found.
  template <class T>
  std::vector<T*> collectNodes() const {
    static_assert(std::is_base_of_v<teds::tdl::nodes::Node, T>);
    std::vector<T*> result;
    for (teds::tdl::nodes::Node* node : nodesBreadthFirst()) {
      if (auto* wanted = teds::tdl::nodes::nodeAs<T>(node)) {
        result.push_back(wanted);
      }
    }
    return result;
  }

  // The texts of all Abstract nodes joined with "\n".
  std::string abstractText() const;
  // Bind every EnumProperty to the first Enum of its enumeration name, and
  // every Property to the first PhysicalUnit of its unit name. False when
  // one is left unbound; its message goes into `messages` when given.
  bool resolveEnums(std::vector<std::string>* messages = nullptr);
  bool resolveUnits(std::vector<std::string>* messages = nullptr);

  // Decodes the template's part of a TEDS (after its template ID) into the
  // instance's properties; false at the first node that fails (the values
  // of the nodes before it stay).
  bool decode(TEDSBitStream& reader, TEDSTemplateInstance& instance) const;
  // Encodes the instance's top-level properties in order.
  bool encode(TEDSBitStream& writer, const TEDSTemplateInstance& instance) const;

  std::int32_t manufacturerId = 0;
  std::int32_t templateIdBits = 0;
  std::int32_t templateId = 0;
  std::string name;
  std::int32_t tdlVersion = 0;  // 0 without a TDL version statement

 private:
  std::vector<teds::tdl::nodes::Node*> nodesBreadthFirst() const;

  teds::tdl::nodes::NodeList nodes_;
};

struct TEDSTemplateGroup {
  std::int32_t manufacturerId = 0;
  std::int32_t templateIdBits = 0;                       // width of a template ID of this manufacturer
  std::vector<std::unique_ptr<TEDSTemplate>> templates;  // in order of addition
};

class TEDSParser {
 public:
  TEDSParser();
  ~TEDSParser();
  TEDSParser(const TEDSParser&) = delete;
  TEDSParser& operator=(const TEDSParser&) = delete;

  // True when the template is taken: added, or an equal one (isSame) is
  // there already. False, the template dropped, when the manufacturer's
  // group has another template-ID width.
  bool addTemplate(std::unique_ptr<TEDSTemplate> templ);
  // The first group of the manufacturer; null without one.
  const TEDSTemplateGroup* group(std::uint32_t manufacturerId) const;
  const std::vector<std::unique_ptr<TEDSTemplateGroup>>& groups() const { return groups_; }

  // Reads the template ID in the manufacturer's width, then the template.
  // False without group (nothing read), for an unknown template (the
  // instance reset to its IDs) and when the template does not decode.
  bool decodeTemplate(TEDSBitStream& reader, std::uint32_t manufacturerId, TEDSTemplateInstance& instance) const;
  // Writes the instance's template ID in the manufacturer's width, then
  // the instance through its template.
  bool encodeTemplate(TEDSBitStream& writer, std::uint32_t manufacturerId, const TEDSTemplateInstance& instance) const;
  void clear();
  // Parses a template description text and adds its completed templates
  // (those before a syntax error too), each after binding its enumerations
  // and, when they all bind, its units. Returns how many were taken.
  std::size_t load(std::string_view text);

 private:
  TEDSTemplateGroup* findGroup(std::uint32_t manufacturerId) const;

  std::vector<std::unique_ptr<TEDSTemplateGroup>> groups_;  // in order of creation
};

namespace teds {
// The first template of that ID in the manufacturer's first group; null
// when either is missing.
const TEDSTemplate* findTemplateEntry(const TEDSParser& parser, std::uint32_t manufacturerId, std::uint32_t templateId);
}  // namespace teds
