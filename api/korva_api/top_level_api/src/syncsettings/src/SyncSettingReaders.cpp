// The readers of the "SyncSettings" element of the board property
// document: per sync-in mode its settings, and below each mode the
// connectors' sync-out modes with theirs.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ApiLog.h"
#include "ElementConverters.h"
#include "KorvaBackends.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

using korva_trace::NodeBoardTrace;

// Ties an element name to the way its values are read. The same rows feed the walker's handler
// tables and the lookup by name, so a new setting needs one row here and both follow.
struct NamedReader {
  const char* name;
  SyncSettingReader reader;
};

// The kind sits in the upper 16 bits, as in the value tables: codes(5) carries 0x50000, which
// selects the IRIG format rows on the sync-in side.
constexpr SyncSettingReader codes(uint32_t kind) { return {SyncSettingReader::kCodes, kind << 16}; }
constexpr SyncSettingReader kFloats{SyncSettingReader::kFloats, 0};
constexpr SyncSettingReader kRationals{SyncSettingReader::kRationals, 0};

// Document order of the sync-in settings (the walker's table follows it).
constexpr NamedReader kSyncInReaders[] = {
    {"CorrectionLimit", kRationals},
    {"Protocol", codes(2)},
    {"DelayMechanism", codes(3)},
    {"IPMode", codes(4)},
    {"IRIGFormat", codes(5)},
    {"InvertedInput", codes(6)},
    {"CableLengthCompensation", kRationals},
    {"PropCoeff", kFloats},
    {"IntCoeff", kFloats},
    {"ControlValue", kFloats},
    {"majorSdoId", kFloats},
    {"minorSdoId", kFloats},
    {"DomainNumber", kFloats},
    {"Priority1", kFloats},
    {"Priority2", kFloats},
    {"FixedOffset", kRationals},
    {"TimeScale", codes(7)},
    {"UTCOffsetValid", codes(8)},
    {"UTCOffset", kRationals},
    {"AnnounceInterval", codes(9)},
    {"SyncInterval", codes(10)},
    {"DelayRequestInterval", codes(11)},
    {"AnnounceReceiptTimeout", kFloats},
    {"TwoStepEnable", codes(12)},
    {"Profile", codes(13)},
    {"FollowUpInfo", codes(14)},
    {"PTPDestinationMac", codes(15)},
};

// The sync-out settings; the kinds are those of the connector record's
// value table, which numbers them apart from the sync-in side.
constexpr NamedReader kSyncOutReaders[] = {
    {"Frequency", kRationals},
    {"ContinuousOutput", codes(2)},
    {"Protocol", codes(3)},
    {"DelayMechanism", codes(4)},
    {"IPMode", codes(14)},
    {"majorSdoId", kFloats},
    {"minorSdoId", kFloats},
    {"DomainNumber", kFloats},
    {"Priority1", kFloats},
    {"Priority2", kFloats},
    {"FixedOffset", kRationals},
    {"TimeScale", codes(7)},
    {"UTCOffsetValid", codes(8)},
    {"UTCOffset", kRationals},
    {"AnnounceInterval", codes(9)},
    {"SyncInterval", codes(10)},
    {"DelayRequestInterval", codes(11)},
    {"AnnounceReceiptTimeout", kFloats},
    {"TwoStepEnable", codes(12)},
    {"Profile", codes(13)},
    {"FollowUpInfo", codes(15)},
    {"PTPDestinationMac", codes(16)},
};

// The first row whose name matches without regard to case wins; an unknown name gives an empty
// optional, which the setting readers turn into kSyncReadNothing.
template <std::size_t N>
std::optional<SyncSettingReader> readerOf(const NamedReader (&table)[N], const std::string& name) {
  for (const NamedReader& row : table)
    if (equalsIgnoreCase(name, row.name)) return row.reader;
  return std::nullopt;
}

// Looks without creating, so null tells the caller that no "SyncSettings" entry exists yet.
Prop::Property* syncSettingsOf(Prop::Board& board) {
  Prop::Property* settings = board.sections["AcqProp"].properties.find("SyncSettings");
  return settings;
}

// The sub-properties of the sync-in mode entry, every level made on the way.
Prop::PropertyMap& syncInModeMap(Prop::Board& board, std::string_view mode) {
  Prop::PropertyMap& acq = board.sections["AcqProp"].properties;
  // Because each level is made when absent, a reader further down also works when it is called
  // without its parents having been read. A refused element can therefore still leave empty parent
  // entries behind.
  return acq.getOrCreate("SyncSettings")
      .subProperties.getOrCreate("SyncIn")
      .subProperties.getOrCreate(mode)
      .subProperties;
}

Prop::PropertyMap& syncOutMap(Prop::Board& board, std::string_view syncInMode) {
  return syncInModeMap(board, syncInMode).getOrCreate("SyncOut").subProperties;
}

// pugixml gives an empty string, not null, for a missing attribute. A Mode element without the
// attribute is therefore stored under the empty name.
const char* modeAttribute(pugi::xml_node node) { return node.attribute("Mode").value(); }

// The walk below a sync-in mode passes the mode's name to every level: rows
// of the general form, which take it as a text. The handler tables find
// their rows without regard to case, but the model's keys are the
// document's names: an element whose name differs from its row only in
// case ("syncinterval") is no element of the branch and is skipped.
NodeHandler passingMode(const char* name, uint32_t (*reader)(pugi::xml_node, Prop::Board*, const char*)) {
  // The lambda keeps the bare name pointer, so the name must outlive the table. The rows pass
  // string literals, which last for the whole program.
  return NodeHandler::general(name, false,
                              [name, reader](pugi::xml_node node, Prop::Board* board, int, const char* mode) {
                                if (std::string_view(node.name()) != name) return kSyncReadNothing;
                                // The readers turn the mode into a string_view, which must not be
                                // built from null, hence the empty text in its place.
                                return reader(node, board, mode != nullptr ? mode : "");
                              });
}

// Fits the sync-in setting reader to the row form. The mode passed down is dropped because that
// reader takes it from the parent element.
uint32_t readSetting(pugi::xml_node node, Prop::Board* board, const char*) {
  return ProcessAcqSyncSettings_(node, board);
}

// First of the tables that drive the descent. Each reader stores its own element and then walks
// the children with the next table: SyncIn, Mode, the settings and SyncOut, the connectors, their
// Mode, and last the sync-out settings.
const HandlerTable& sectionTable() {
  static HandlerTable table;
  return table.buildOnce(
      [] { return std::vector<NodeHandler>{NodeHandler::plain("SyncIn", ProcessAcqSyncSettingsSyncIn)}; });
}

const HandlerTable& syncInTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    // The lambda drops the third argument of the plain form, which the mode reader does not take.
    return std::vector<NodeHandler>{NodeHandler::plain("Mode", [](pugi::xml_node node, Prop::Board* board, uint32_t) {
      return ProcessAcqSyncSettingsMode(node, board);
    })};
  });
}

// SyncOut is a sibling of the settings below a sync-in mode, so it shares their table but leads
// one level further down instead of reading values.
const HandlerTable& syncInModeTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows;
    for (const NamedReader& row : kSyncInReaders) rows.push_back(passingMode(row.name, readSetting));
    rows.push_back(passingMode("SyncOut", ProcessAcqSyncSettingsSyncOut));
    return rows;
  });
}

// Connector names are fixed here and must agree with those of canonicalSyncConnectorName, since
// the model stores connectors under the names given in these rows.
const HandlerTable& syncOutTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows;
    for (const char* connector : {"BNC", "AUX", "RJ45"})
      rows.push_back(passingMode(connector, ProcessAcqSyncOutConnector));
    return rows;
  });
}

const HandlerTable& connectorTable() {
  static HandlerTable table;
  return table.buildOnce([] { return std::vector<NodeHandler>{passingMode("Mode", ProcessAcqSyncOutMode)}; });
}

// Unlike the sync-in side, the rows use ProcessAcqSyncOutSetting directly, because it needs the
// sync-in mode that is passed down: the element's near parents name only the sync-out mode and the
// connector.
const HandlerTable& syncOutModeTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows;
    for (const NamedReader& row : kSyncOutReaders) rows.push_back(passingMode(row.name, ProcessAcqSyncOutSetting));
    return rows;
  });
}

// Attributes, allowed values and "Setting" children of one setting element.
void readSettingElement(Prop::Property& entry, pugi::xml_node node, const SyncSettingReader& reader,
                        LookupFunction lookup) {
  copyXMLAttributes(entry.attributes, node);
  // The result is not looked at, so an element whose values cannot be read still keeps its entry
  // and attributes, and the caller reports 0.
  readSyncSettingValues(reader, entry.values, node, lookup);
  readSettings(entry.settings, node);
}

// Each side needs its own table, since the kinds differ: kind 14 is FollowUpInfo with False and
// True on the sync-in side, but IPMode with Multicast and Unicast on the sync-out side. A reader
// of one side must not be paired with the lookup of the other.
uint32_t syncInCode(const char* name, uint32_t kindCode) { return getSyncInValueCode(name, kindCode); }
uint32_t syncOutCode(const char* name, uint32_t kindCode) { return getSyncOutValueCode(name, kindCode); }

}  // namespace

// Keeps variants of one setting apart. An AnnounceInterval element with Type "gPTP" becomes
// "AnnounceInterval Type='gPTP'", and without the attribute, or with an empty one, the key is the
// plain element name. Lookups must spell the key in exactly this form.
std::string makeSettingKey(pugi::xml_node element, const std::string& attribute) {
  const std::string type = element.attribute(attribute.c_str()).value();
  if (type.empty()) return element.name();
  return std::string(element.name()) + " " + attribute + "='" + type + "'";
}

// Case does not matter here, so "irigformat" finds the IRIGFormat row; the walker is the place
// that insists on the exact spelling.
std::optional<SyncSettingReader> syncInSettingReader(const std::string& element) {
  return readerOf(kSyncInReaders, element);
}
// The sync-in settings without a row on this side, such as IRIGFormat, give an empty optional.
std::optional<SyncSettingReader> syncOutSettingReader(const std::string& setting) {
  return readerOf(kSyncOutReaders, setting);
}

// The lookup turns value names into codes and must belong to the same side as the reader. Rational
// values have no names, so that form uses neither the lookup nor the kind.
uint32_t readSyncSettingValues(const SyncSettingReader& reader, Prop::IDElementVec& values, pugi::xml_node element,
                               LookupFunction lookup) {
  switch (reader.form) {
    case SyncSettingReader::kCodes:
      return XML2Elements_DW(values, element, reader.kindCode, lookup);
    case SyncSettingReader::kFloats:
      return XML2Elements_F(values, element, reader.kindCode, lookup);
    case SyncSettingReader::kRationals:
      return XML2Elements_RationalScalar(values, element);
  }
  return 0;
}

// Entry point for the whole branch. The return value tells whether this element was taken; a
// duplicate refused deeper down, such as a second connector, still leaves it at 0.
uint32_t ProcessAcqSyncSettingsSection(pugi::xml_node node, Prop::Board* board, uint32_t) {
  if (board == nullptr) return kSyncReadNothing;
  Prop::PropertyMap& acq = board->sections["AcqProp"].properties;
  // A second "SyncSettings" element is refused whole.
  Prop::Property* settings = acq.createIfAbsent("SyncSettings");
  if (settings == nullptr) return kSyncReadNothing;
  copyXMLAttributes(settings->attributes, node);
  // No sync-in mode is known at this level, so none is passed; the mode reader is the first to
  // supply one.
  return ProcessNode(node, sectionTable(), board, 0, nullptr);
}

uint32_t ProcessAcqSyncSettingsSyncIn(pugi::xml_node node, Prop::Board* board, uint32_t) {
  if (board == nullptr) return kSyncReadNothing;
  Prop::Property* settings = syncSettingsOf(*board);
  // Makes the parent entry when the reader is called directly on a SyncIn element.
  if (settings == nullptr) settings = &board->sections["AcqProp"].properties.getOrCreate("SyncSettings");
  Prop::Property* syncIn = settings->subProperties.createIfAbsent("SyncIn");
  // A second SyncIn is refused before its children are walked, so its modes are not merged into
  // the first.
  if (syncIn == nullptr) return kSyncReadNothing;
  copyXMLAttributes(syncIn->attributes, node);
  return ProcessNode(node, syncInTable(), board, 0, nullptr);
}

uint32_t ProcessAcqSyncSettingsMode(pugi::xml_node node, Prop::Board* board) {
  // The trace is set up ahead of the null check so that a call without a board is traced as well.
  NodeBoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessAcqSyncSettingsMode", node,
                       static_cast<const void*>(board));
  if (board == nullptr) return kSyncReadNothing;
  const std::string name = modeAttribute(node);
  Prop::PropertyMap& modes = board->sections["AcqProp"]
                                 .properties.getOrCreate("SyncSettings")
                                 .subProperties.getOrCreate("SyncIn")
                                 .subProperties;
  // The first mode of a name wins. Two Mode elements without the attribute also collide, as both
  // have the empty name.
  Prop::Property* mode = modes.createIfAbsent(name);
  if (mode == nullptr) return kSyncReadNothing;
  copyXMLAttributes(mode->attributes, node);
  // The callee gets a bare pointer into the local string, which lives until the walk below this
  // mode has returned.
  return ProcessNode(node, syncInModeTable(), board, 0, name.c_str());
}

// Must be called on a direct child of a sync-in Mode element, since the parent's "Mode" attribute
// decides where the setting is stored.
uint32_t ProcessAcqSyncSettings_(pugi::xml_node node, Prop::Board* board) {
  NodeBoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessAcqSyncSettings_", node,
                       static_cast<const void*>(board));
  if (board == nullptr) return kSyncReadNothing;
  const std::string key = makeSettingKey(node, "Type");
  Prop::PropertyMap& settings = syncInModeMap(*board, modeAttribute(node.parent()));
  // The first element of a key wins and a repeat changes nothing. This and the reader lookup come
  // before getOrCreate, so a refused or unknown element leaves no empty setting behind.
  if (settings.contains(key)) return kSyncReadNothing;
  const std::optional<SyncSettingReader> reader = syncInSettingReader(node.name());
  if (!reader) return kSyncReadNothing;
  readSettingElement(settings.getOrCreate(key), node, *reader, syncInCode);
  return 0;
}

// The mode text must not be null; passingMode sees to that on the way down.
uint32_t ProcessAcqSyncSettingsSyncOut(pugi::xml_node node, Prop::Board* board, const char* syncInMode) {
  if (board == nullptr) return kSyncReadNothing;
  // A second SyncOut below the same sync-in mode is ignored with its content.
  Prop::Property* syncOut = syncInModeMap(*board, syncInMode).createIfAbsent("SyncOut");
  if (syncOut == nullptr) return kSyncReadNothing;
  copyXMLAttributes(syncOut->attributes, node);
  return ProcessNode(node, syncOutTable(), board, 0, syncInMode);
}

uint32_t ProcessAcqSyncOutConnector(pugi::xml_node node, Prop::Board* board, const char* syncInMode) {
  if (board == nullptr) return kSyncReadNothing;
  // The element name itself becomes the key. It has the spelling of the handler row, because
  // passingMode has already skipped other spellings.
  Prop::Property* connector = syncOutMap(*board, syncInMode).createIfAbsent(node.name());
  if (connector == nullptr) return kSyncReadNothing;
  copyXMLAttributes(connector->attributes, node);
  return ProcessNode(node, connectorTable(), board, 0, syncInMode);
}

uint32_t ProcessAcqSyncOutMode(pugi::xml_node node, Prop::Board* board, const char* syncInMode) {
  if (board == nullptr) return kSyncReadNothing;
  // The connector is the parent element, so the node must lie directly below it. The connector's
  // entry normally exists by now and is reused, while a repeated sync-out mode is refused.
  Prop::Property& connector = syncOutMap(*board, syncInMode).getOrCreate(node.parent().name());
  Prop::Property* mode = connector.subProperties.createIfAbsent(modeAttribute(node));
  if (mode == nullptr) return kSyncReadNothing;
  copyXMLAttributes(mode->attributes, node);
  // What is passed on is the sync-in mode, not the mode just read; the setting reader finds the
  // latter in its parent element.
  return ProcessNode(node, syncOutModeTable(), board, 0, syncInMode);
}

// Rebuilds the full path from the mode passed down and two parent elements. Protocol below RJ45 in
// sync-out mode PTP and sync-in mode PTP ends up at SyncSettings, SyncIn, PTP, SyncOut, RJ45, PTP,
// Protocol.
uint32_t ProcessAcqSyncOutSetting(pugi::xml_node node, Prop::Board* board, const char* syncInMode) {
  if (board == nullptr) return kSyncReadNothing;
  const pugi::xml_node modeNode = node.parent();
  Prop::PropertyMap& mode = syncOutMap(*board, syncInMode)
                                .getOrCreate(modeNode.parent().name())
                                .subProperties.getOrCreate(modeAttribute(modeNode))
                                .subProperties;
  const std::optional<SyncSettingReader> reader = syncOutSettingReader(node.name());
  if (!reader) return kSyncReadNothing;
  // No duplicate check here: a second element of the same key reads into
  // the same entry once more.
  readSettingElement(mode.getOrCreate(makeSettingKey(node, "Type")), node, *reader, syncOutCode);
  return 0;
}
