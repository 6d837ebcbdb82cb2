// The constant signal sources, the function generator's lookup tables and
// the counter signal sources: named entries of the board's sharedSections
// and signalSources, each holding one property per child element.
#include <string>
#include <vector>

#include "AiValueNames.h"
#include "CntKeywordTable.h"
#include "ElementConverters.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "SignalSourceReaders.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

// Reads three kinds of source element into named entries of the board, each entry holding
// properties keyed by child element name. A section or signal reader first creates its entry, then
// walks the children with the entry's name as the data pointer; the child readers find the entry
// again by that name. Creation must therefore come before the walk, and the name's buffer must
// outlive it. A repeated entry is refused as a whole, whereas a repeated child inside one entry
// replaces the earlier child.
constexpr uint32_t kSourceReadNothing = 0xFFFFFFFFu;
constexpr uint32_t kSourceAnyGroup = 0xFFFF0000u;

// The property of the element's name in the entry entryName of sources,
// emptied (a repeated element replaces the earlier one); null when the
// entry is missing.
Prop::Property* emptiedSourceProperty(Prop::ChannelElement& sources, const char* entryName, pugi::xml_node element) {
  // A null name has to be caught here, because building a string_view from a null pointer is
  // undefined.
  if (entryName == nullptr) return nullptr;
  // A plain lookup that never creates: a child whose parent entry does not exist is dropped
  // instead of opening an entry of its own.
  const auto entry = sources.modes.find(std::string_view(entryName));
  if (entry == sources.modes.end()) return nullptr;
  // The key is the element's full name, so Const0 and Const1 would stay two properties while a
  // second Const0 lands on the first.
  Prop::Property& property = entry->second.properties.getOrCreate(element.name());
  // Assigning a fresh Property clears attributes, values and settings together, so nothing of an
  // earlier element survives beside the new content.
  property = Prop::Property{};
  return &property;
}

// Attributes, float values with lookup and settings, as every source
// element holds them.
void fillSourceProperty(Prop::Property& property, pugi::xml_node element, LookupFunction lookup) {
  copyXMLAttributes(property.attributes, element);
  XML2Elements_F(property.values, element, kSourceAnyGroup, lookup);
  readSettings(property.settings, element);
}

// The data pointer is the section name passed by readSharedSection. Its type is lost on the way
// through ProcessNode, so this cast and that call have to agree on a C string.
uint32_t constRow(pugi::xml_node node, Prop::Board* board, int, int, const void* data) {
  return xml_const_signalsources::process_const(node, board, static_cast<const char*>(data));
}
uint32_t lookupCsvRow(pugi::xml_node node, Prop::Board* board, int, int, const void* data) {
  return xml_const_signalsources::process_lookup_csv(node, board, static_cast<const char*>(data));
}

// Builds a row whose handler also receives the data pointer, which is how the section name reaches
// the child reader.
NodeHandler sharedSectionRow(const char* name,
                             uint32_t (*handler)(pugi::xml_node, Prop::Board*, int, int, const void*)) {
  NodeHandler row;
  row.name = name;
  row.numbered = true;
  row.onNumberedChannelData = handler;
  return row;
}

const HandlerTable& constSourcesTable() {
  static HandlerTable table;
  return table.buildOnce([] { return std::vector<NodeHandler>{sharedSectionRow("Const", constRow)}; });
}

const HandlerTable& fgenPropertiesTable() {
  static HandlerTable table;
  return table.buildOnce([] { return std::vector<NodeHandler>{sharedSectionRow("LookupCsv", lookupCsvRow)}; });
}

// A new entry of the section's name, its children read through table.
uint32_t readSharedSection(pugi::xml_node xml_node, Prop::Board* board_prop, const HandlerTable& table) {
  // The copy gives the name a buffer that lives until the walk below has returned; the child
  // readers use it only during that walk.
  const std::string section = xml_node.name();
  // A second section of the same name is refused before anything is touched, so its children are
  // not merged into the first.
  if (board_prop->sharedSections.hasMode(section)) return kSourceReadNothing;
  // The entry must be there before ProcessNode runs, otherwise emptiedSourceProperty finds nothing
  // and the children are lost.
  board_prop->sharedSections.modes.try_emplace(section);
  return ProcessNode(xml_node, table, board_prop, 0, section.c_str());
}

uint32_t signalRow(pugi::xml_node node, Prop::Board* board, uint32_t) {
  return xml_signalsources::process_signalsources_signal(node, board);
}
// Here the data pointer is the signal's Name, handed down by process_signalsources_signal.
uint32_t thresholdRetriggerRow(pugi::xml_node node, Prop::Board* board, const void* data) {
  return xml_signalsources::process_signalsources_signal_threshold_retrigger(node, board,
                                                                             static_cast<const char*>(data));
}

const HandlerTable& signalSourcesTable() {
  static HandlerTable table;
  return table.buildOnce([] { return std::vector<NodeHandler>{NodeHandler::plain("Signal", signalRow)}; });
}

// Uses the callback form that takes a data pointer, since Threshold and ReTrigger need to know
// which signal they belong to.
NodeHandler signalDataRow(const char* name) {
  NodeHandler row;
  row.name = name;
  row.onNodeData = thresholdRetriggerRow;
  return row;
}

const HandlerTable& signalTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{signalDataRow("Threshold"), signalDataRow("ReTrigger")};
  });
}

}  // namespace

namespace xml_const_signalsources {

uint32_t process_const_signalsources(pugi::xml_node xml_node, Prop::Board* board_prop) {
  korva_trace::SignalSourcesTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                        "xml_const_signalsources::process_const_signalsources", xml_node,
                                        static_cast<const void*>(board_prop));
  const HandlerTable& table = constSourcesTable();
  // readSharedSection dereferences the board without a test of its own, so null has to stop here.
  if (board_prop == nullptr) return kSourceReadNothing;
  return readSharedSection(xml_node, board_prop, table);
}

uint32_t process_fgen_properties(pugi::xml_node xml_node, Prop::Board* board_prop) {
  korva_trace::SignalSourcesTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                        "xml_const_signalsources::process_fgen_properties", xml_node,
                                        static_cast<const void*>(board_prop));
  const HandlerTable& table = fgenPropertiesTable();
  if (board_prop == nullptr) return kSourceReadNothing;
  return readSharedSection(xml_node, board_prop, table);
}

uint32_t process_const(pugi::xml_node xml_node, Prop::Board* board_prop, const char* section_name) {
  if (board_prop == nullptr) return kSourceReadNothing;
  Prop::Property* property = emptiedSourceProperty(board_prop->sharedSections, section_name, xml_node);
  // Null means no section name or no entry of that name; the element is then passed over and still
  // answered with 0. Value names are looked up in the analog input vocabulary.
  if (property != nullptr) fillSourceProperty(*property, xml_node, getAIPropertyCodeFromName);
  return 0;
}

uint32_t process_lookup_csv(pugi::xml_node xml_node, Prop::Board* board_prop, const char* section_name) {
  if (board_prop == nullptr) return kSourceReadNothing;
  emptiedSourceProperty(board_prop->sharedSections, section_name, xml_node);
  return 0;
}

}  // namespace xml_const_signalsources

namespace xml_signalsources {

uint32_t process_signalsources(pugi::xml_node xml_node, Prop::Board* board_prop) {
  korva_trace::SignalSourcesTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                        "xml_signalsources::process_signalsources", xml_node,
                                        static_cast<const void*>(board_prop));
  const HandlerTable& table = signalSourcesTable();
  if (board_prop == nullptr) return kSourceReadNothing;
  // Signal elements take no data from this level: each one supplies its own entry name through its
  // Name attribute.
  return ProcessNode(xml_node, table, board_prop, 0, nullptr);
}

uint32_t process_signalsources_signal(pugi::xml_node xml_node, Prop::Board* board_prop) {
  korva_trace::SignalSourcesTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                        "xml_signalsources::process_signalsources_signal", xml_node,
                                        static_cast<const void*>(board_prop));
  const HandlerTable& table = signalTable();
  if (board_prop == nullptr) return kSourceReadNothing;
  const pugi::xml_attribute nameAttribute = xml_node.attribute("Name");
  // Without a Name there is no key to store under, so the signal and its children are skipped, and
  // 0 reports this as no failure.
  if (!nameAttribute) return 0;
  const std::string name = nameAttribute.value();
  // With two signals named A, the second returns here and the entry keeps the attributes,
  // Threshold and ReTrigger of the first.
  if (board_prop->signalSources.hasMode(name)) return kSourceReadNothing;
  Prop::NamedElements& entry = board_prop->signalSources.modes[name];
  copyXMLAttributes(entry.attributes, xml_node);
  // The local string owns the characters behind the pointer, and it stays alive until the walk is
  // finished.
  return ProcessNode(xml_node, table, board_prop, 0, name.c_str());
}

uint32_t process_signalsources_signal_threshold_retrigger(pugi::xml_node xml_node, Prop::Board* board_prop,
                                                          const char* mode_name) {
  korva_trace::SignalThresholdRetriggerTrace trace(
      getDevLogger(), 3, __FILE__, __LINE__, "xml_signalsources::process_signalsources_signal_threshold_retrigger",
      xml_node, static_cast<const void*>(board_prop), mode_name);
  if (board_prop == nullptr) return kSourceReadNothing;
  Prop::Property* property = emptiedSourceProperty(board_prop->signalSources, mode_name, xml_node);
  // Same filling as for the constant sources, but names are resolved through the counter keywords,
  // so the two vocabularies must not be swapped.
  if (property != nullptr) fillSourceProperty(*property, xml_node, lookupCntFloatKeywordCode);
  return 0;
}

}  // namespace xml_signalsources
