// The mode sub-element handlers of an analog-input channel: the shared
// element handler, the mode table and the handlers with composed keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "ApiLog.h"
#include "FunctionTraceScope.h"
#include "Property.h"

namespace Prop {
class Board;
}

class HandlerTable;

// The 80 rows of a "Mode" element, built on the first call. Its handlers
// take the mode they read into as their data (an AiModeTarget).
const HandlerTable& aiModeTable();

// The mode the sub-elements of one "Mode" element are read into: its name,
// which the traces show, and its properties, found once for all of them.
struct AiModeTarget {
  const char* modeName = nullptr;
  Prop::PropertyMap* properties = nullptr;
  // The mode's "RangeUnit" property once a range made it; a property keeps
  // its address in its map.
  mutable Prop::Property* rangeUnit = nullptr;
};

// How an AI sub-element's "ID" children become values.
enum class AiValueConverter { kDword, kFloat, kText, kSpan };

// The value without trailing white space, as the composed keys take it.
std::string_view aiWithoutTrailingBlanks(std::string_view value);

// A property key under construction: the element's name and the
// " <attribute>='<value>'" parts. The keys of a mode fit the buffer of the
// object itself as a rule; a longer one moves to the heap.
class AiKeyText {
 public:
  explicit AiKeyText(std::string_view element) { append(element); }
  AiKeyText(const AiKeyText&) = delete;
  AiKeyText& operator=(const AiKeyText&) = delete;

  AiKeyText& append(std::string_view part);
  // " <name>='<value>'"
  AiKeyText& appendPart(std::string_view name, std::string_view value);
  std::string_view view() const { return onHeap_ ? std::string_view(heap_) : std::string_view(buffer_, size_); }

 private:
  char buffer_[96];
  std::size_t size_ = 0;
  bool onHeap_ = false;
  std::string heap_;
};

// "<elementName> <attributeName>='<value>'" (see buildAttributeKey) into key.
void appendAttributeKey(AiKeyText& key, pugi::xml_node element, const char* attributeName);

// The "Key already exists : " line of a key with the declaration's text.
std::string aiKeyExistsText(const char* declaration, const char* key);

// Stores a new property under key in the properties of a mode (null: no
// mode), or logs "Key already exists : " with
// " const char* <variable> = '<key>' (0x...)," and answers 0xFFFFFFFF.
template <class Trace>
uint32_t storeAiModeProperty(Trace& trace, pugi::xml_node pNode, Prop::PropertyMap* properties, std::string_view key,
                             const char* variable, AiValueConverter converter, uint32_t group, bool copyAttributes,
                             Prop::Property** stored = nullptr);

// Fills a new property as every mode sub-element handler does.
void fillAiModeProperty(Prop::Property& property, pugi::xml_node pNode, AiValueConverter converter, uint32_t group,
                        bool copyAttributes);

template <class Trace>
uint32_t storeAiModeProperty(Trace& trace, pugi::xml_node pNode, Prop::PropertyMap* properties, std::string_view key,
                             const char* variable, AiValueConverter converter, uint32_t group, bool copyAttributes,
                             Prop::Property** stored) {
  if (properties == nullptr) return 0xFFFFFFFFu;
  Prop::Property* property = properties->createIfAbsent(key);
  if (property == nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, aiKeyExistsText(variable, std::string(key).c_str()));
    return 0xFFFFFFFFu;
  }
  fillAiModeProperty(*property, pNode, converter, group, copyAttributes);
  if (stored != nullptr) *stored = property;
  return 0;
}

// The six handlers with keys of their own.
uint32_t ProcessChannelPropAIRange(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const AiModeTarget& mode);
uint32_t ProcessChannelPropAIExcitation(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                        const AiModeTarget& mode);
uint32_t ProcessChannelPropAISensorSupply(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                          const AiModeTarget& mode);
uint32_t ProcessChannelPropAIShuntTarget(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                         const AiModeTarget& mode);
uint32_t ProcessChannelPropAIShuntRes(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const AiModeTarget& mode);
uint32_t ProcessChannelPropAIBridgeRes(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                       const AiModeTarget& mode);
