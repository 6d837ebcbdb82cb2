// The templates and the template library.
#include "TEDSTemplate.h"

#include <fmt/format.h>

#include <utility>

#include "TEDSBitStream.h"

namespace nodes = teds::tdl::nodes;

namespace {

// Messages of the template checks are kept to one line of at most 1023
// characters.
// The text is only made when someone asks for the messages.
template <class... Args>
void addMessage(std::vector<std::string>* messages, fmt::format_string<Args...> format, Args&&... args) {
  if (messages == nullptr) {
    return;
  }
  std::string text = fmt::format(format, std::forward<Args>(args)...);
  if (text.size() > 1023) {
    text.resize(1023);
  }
  messages->push_back(std::move(text));
}

}  // namespace

// TEDSTemplate -------------------------------------------------------------

TEDSTemplate::TEDSTemplate() = default;
TEDSTemplate::~TEDSTemplate() = default;

void TEDSTemplate::setHeader(std::int32_t manufacturerIdIn, std::int32_t templateIdIn, std::string nameIn,
                             std::int32_t templateIdBitsIn) {
  manufacturerId = manufacturerIdIn;
  templateId = templateIdIn;
  name = std::move(nameIn);
  templateIdBits = templateIdBitsIn;
}

void TEDSTemplate::addNode(std::unique_ptr<nodes::Node> node) {
  if (node) {
    nodes_.push_back(std::move(node));
  }
}

bool TEDSTemplate::isSame(const TEDSTemplate& other) const {
  return manufacturerId == other.manufacturerId && templateId == other.templateId && tdlVersion == other.tdlVersion;
}

std::vector<nodes::Node*> TEDSTemplate::nodesBreadthFirst() const {
  // The result is the queue: the nodes before `next` are visited, the ones
  // after it wait, in the order a first-in first-out queue takes them.
  std::vector<nodes::Node*> result;
  result.reserve(nodes_.size());
  for (const auto& node : nodes_) {
    result.push_back(node.get());
  }
  for (std::size_t next = 0; next < result.size(); ++next) {
    const nodes::Node* node = result[next];
    if (const auto* array = nodes::nodeAs<nodes::StructArray>(node)) {
      for (const auto& member : array->children()) {
        result.push_back(member.get());
      }
    } else if (const auto* select = nodes::nodeAs<nodes::SelectCase>(node)) {
      for (std::size_t c = 0; c < select->caseCount(); ++c) {
        for (std::size_t p = 0; p < select->nodeCount(c); ++p) {
          // The template owns every node; the select case hands them out
          // read-only, the template binds them while it is being loaded.
          result.push_back(const_cast<nodes::Node*>(select->node(c, p)));
        }
      }
    }
  }
  return result;
}

std::string TEDSTemplate::abstractText() const {
  std::string text;
  bool first = true;
  for (const nodes::Abstract* node : collectNodes<nodes::Abstract>()) {
    if (!first) {
      text += '\n';
    }
    first = false;
    text += node->text();
  }
  return text;
}

bool TEDSTemplate::resolveEnums(std::vector<std::string>* messages) {
  const auto enums = collectNodes<nodes::Enum>();
  bool resolved = true;
  for (nodes::EnumProperty* property : collectNodes<nodes::EnumProperty>()) {
    const nodes::Enum* found = nullptr;
    for (const nodes::Enum* candidate : enums) {
      if (candidate->name() == property->enumName()) {
        found = candidate;
        break;
      }
    }
    if (found == nullptr) {
      addMessage(messages, "Property '{}' uses unknown enum '{}'.", property->name(), property->enumName());
      resolved = false;
      continue;
    }
    property->setEnumeration(found);
  }
  return resolved;
}

bool TEDSTemplate::resolveUnits(std::vector<std::string>* messages) {
  const auto units = collectNodes<nodes::PhysicalUnit>();
  bool resolved = true;
  for (nodes::Property* property : collectNodes<nodes::Property>()) {
    const nodes::PhysicalUnit* found = nullptr;
    for (const nodes::PhysicalUnit* candidate : units) {
      if (candidate->name() == property->unitName()) {
        found = candidate;
        break;
      }
    }
    if (found == nullptr) {
      addMessage(messages, "Property '{}' uses unknown unit '{}'.", property->qualifiedName(), property->unitName());
      resolved = false;
      continue;
    }
    property->setUnit(found);
  }
  return resolved;
}

bool TEDSTemplate::decode(TEDSBitStream& reader, TEDSTemplateInstance& instance) const {
  for (const auto& node : nodes_) {
    nodes::Values values;
    if (!node->decode(reader, values)) {
      return false;
    }
    instance.properties.insert(instance.properties.end(), std::make_move_iterator(values.begin()),
                               std::make_move_iterator(values.end()));
  }
  return true;
}

bool TEDSTemplate::encode(TEDSBitStream& writer, const TEDSTemplateInstance& instance) const {
  return nodes::encodeValues(writer, instance.properties, nodes_);
}

// TEDSParser ---------------------------------------------------------------

TEDSParser::TEDSParser() = default;
TEDSParser::~TEDSParser() = default;

TEDSTemplateGroup* TEDSParser::findGroup(std::uint32_t manufacturerId) const {
  for (const auto& group : groups_) {
    if (static_cast<std::uint32_t>(group->manufacturerId) == manufacturerId) {
      return group.get();
    }
  }
  return nullptr;
}

const TEDSTemplateGroup* TEDSParser::group(std::uint32_t manufacturerId) const { return findGroup(manufacturerId); }

bool TEDSParser::addTemplate(std::unique_ptr<TEDSTemplate> templ) {
  if (!templ) {
    return false;
  }
  TEDSTemplateGroup* found = findGroup(static_cast<std::uint32_t>(templ->manufacturerId));
  if (found != nullptr && found->templateIdBits != templ->templateIdBits) {
    return false;
  }
  if (found == nullptr) {
    auto created = std::make_unique<TEDSTemplateGroup>();
    created->manufacturerId = templ->manufacturerId;
    created->templateIdBits = templ->templateIdBits;
    found = created.get();
    groups_.push_back(std::move(created));
  }
  for (const auto& existing : found->templates) {
    if (existing->isSame(*templ)) {
      return true;
    }
  }
  found->templates.push_back(std::move(templ));
  return true;
}

bool TEDSParser::decodeTemplate(TEDSBitStream& reader, std::uint32_t manufacturerId,
                                TEDSTemplateInstance& instance) const {
  const TEDSTemplateGroup* found = group(manufacturerId);
  if (found == nullptr || found->templateIdBits <= 0) {
    return false;
  }
  const auto templateId = static_cast<std::uint32_t>(reader.read(static_cast<unsigned>(found->templateIdBits)));
  const TEDSTemplate* templ = teds::findTemplateEntry(*this, manufacturerId, templateId);
  instance.reset(manufacturerId, templateId, templ);
  return templ != nullptr && templ->decode(reader, instance);
}

bool TEDSParser::encodeTemplate(TEDSBitStream& writer, std::uint32_t manufacturerId,
                                const TEDSTemplateInstance& instance) const {
  const TEDSTemplateGroup* found = group(manufacturerId);
  if (found == nullptr || found->templateIdBits <= 0) {
    return false;
  }
  if (!writer.write(static_cast<unsigned>(found->templateIdBits), instance.templateId)) {
    return false;
  }
  const TEDSTemplate* templ = instance.templateDef != nullptr
                                  ? instance.templateDef
                                  : teds::findTemplateEntry(*this, manufacturerId, instance.templateId);
  return templ != nullptr && templ->encode(writer, instance);
}

void TEDSParser::clear() { groups_.clear(); }

const TEDSTemplate* teds::findTemplateEntry(const TEDSParser& parser, std::uint32_t manufacturerId,
                                            std::uint32_t templateId) {
  const TEDSTemplateGroup* found = parser.group(manufacturerId);
  if (found == nullptr) {
    return nullptr;
  }
  for (const auto& templ : found->templates) {
    if (static_cast<std::uint32_t>(templ->templateId) == templateId) {
      return templ.get();
    }
  }
  return nullptr;
}
