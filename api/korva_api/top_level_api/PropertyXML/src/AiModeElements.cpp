// The mode table of an analog-input "Mode" element and the element handlers
// behind its rows: each turns one sub-element into one property of the
// mode, under the element's name or a key composed with one attribute.
#include "AiModeElements.h"

#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "AiValueNames.h"
#include "ChannelPropAIReaders.h"
#include "ElementConverters.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "TraceLineBuffer.h"
#include "signatures/PropertyReaderSignatures.h"
#include "xpugi/text.h"

namespace {

// Turns the sub-elements of an analog-input mode into properties of that mode. ProcessNode finds a
// child's row in the table from aiModeTable and calls its handler with a data pointer, which has
// to be the AiModeTarget of the mode being read. Element-specific and generic rows are stamped out
// from constant descriptions and end in storeAiModeProperty; rows with a key of their own go
// straight to their reader. A key that depends on an attribute is composed in an AiKeyText, on the
// stack as long as it fits. The table is the only state shared between calls.
constexpr uint32_t kAiAnyGroup = 0xFFFF0000u;
using AiConv = AiValueConverter;

// One element-specific handler (its name is its trace name).
struct AiElementForm {
  const char* traceName;
  // Passed on as the property's key in exactly this spelling. Rows are matched without regard to
  // case, so a document's "inputtype" still arrives under "InputType".
  const char* element;
  AiValueConverter converter;
  // The keyword group sits in the upper 16 bits: 0x20000 is 2 << 16 and 0xA0000 is 10 << 16.
  uint32_t group;
  const char* variable;  // the declaration of its duplicate line
};

// The mode a row's handler reads into: the data ProcessNode passes on.
const AiModeTarget& aiModeTargetOf(const void* data) { return *static_cast<const AiModeTarget*>(data); }

// Each form gives a separate plain function, because a table row holds a bare function pointer
// that cannot carry a form along. The form is a reference parameter, so it must be an object with
// static storage, as the constants below are.
template <const AiElementForm& Form>
uint32_t aiElementHandler(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const void* data) {
  // data must point to a mode even when pBd is null, because the trace names the mode before the
  // board is tested. That order also gives a refused call its trace.
  const AiModeTarget& mode = aiModeTargetOf(data);
  korva_trace::ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, Form.traceName, pNode,
                                            static_cast<const void*>(pBd), nChannelNo, mode.modeName);
  if (pBd == nullptr) return 0xFFFFFFFFu;
  const bool copyAttributes = Form.converter != AiConv::kText;  // "ChannelFeatures" keeps no attributes
  return storeAiModeProperty(trace, pNode, mode.properties, Form.element, Form.variable, Form.converter, Form.group,
                             copyAttributes);
}

// Element-specific float forms pass the any-group value, while the generic float rows pass group
// 0. Moving an element from one family to the other therefore changes the group its converter
// receives.
constexpr AiElementForm kLpFilterVal{"ProcessChannelPropAILPFilter_Val", "lpfilter_val", AiConv::kFloat, kAiAnyGroup,
                                     "const char* channelpropai::ailpfilter_val"};
constexpr AiElementForm kLpFilterType{"ProcessChannelPropAILPFilter_Type", "lpfilter_type", AiConv::kDword, 0x20000,
                                      "const char* channelpropai::ailpfilter_type"};
constexpr AiElementForm kLpFilterOrder{"ProcessChannelPropAILPFilter_Order", "lpfilter_order", AiConv::kDword, 0,
                                       "const char* Key"};
constexpr AiElementForm kHpFilterType{"ProcessChannelPropAIHPFilter_Type", "hpfilter_type", AiConv::kDword, 0x40000,
                                      "const char* channelpropai::aihpfilter_type"};
constexpr AiElementForm kHpFilterOrder{"ProcessChannelPropAIHPFilter_Order", "hpfilter_order", AiConv::kDword, 0,
                                       "const char* Key"};
constexpr AiElementForm kIirFilterOrder{"ProcessChannelPropAIIIRFilter_Order", "iirfilter_order", AiConv::kDword, 0,
                                        "const char* Key"};
constexpr AiElementForm kIirFilterType{"ProcessChannelPropAIIIRFilter_Type", "iirfilter_type", AiConv::kDword, 0xA0000,
                                       "const char* channelpropai::aiiirfilter_type"};
constexpr AiElementForm kIirFilterVal{"ProcessChannelPropAIIIRFilter_Val", "iirfilter_val", AiConv::kFloat, kAiAnyGroup,
                                      "const char* channelpropai::aiiirfilter_val"};
constexpr AiElementForm kHpIirFilterOrder{"ProcessChannelPropAIHPIIRFilter_Order", "hpiirfilter_order", AiConv::kDword,
                                          0, "const char* Key"};
constexpr AiElementForm kHpIirFilterType{"ProcessChannelPropAIHPIIRFilter_Type", "hpiirfilter_type", AiConv::kDword,
                                         0xE0000, "const char* key"};
constexpr AiElementForm kInputType{"ProcessChannelPropAIInputType", "InputType", AiConv::kDword, 0x60000,
                                   "const char* Key"};
constexpr AiElementForm kPowerPeak{"ProcessChannelPropAIPowerPeak", "powerpeak", AiConv::kFloat, kAiAnyGroup,
                                   "const char* channelpropai::aipowerpeak"};
constexpr AiElementForm kPowerContinous{"ProcessChannelPropAIPowerContinous", "powercontinous", AiConv::kFloat,
                                        kAiAnyGroup, "const char* channelpropai::aipowercontinous"};
constexpr AiElementForm kSensorType{"ProcessChannelPropAISensorType", "SensorType", AiConv::kDword, 0xB0000,
                                    "const char* Key"};
constexpr AiElementForm kSensorRes0{"ProcessChannelPropAISensorRes0", "SensorRes0", AiConv::kFloat, kAiAnyGroup,
                                    "const char* channelpropai::aisensorres0"};
constexpr AiElementForm kLinearisationTable{"ProcessChannelPropAILinearisationTable", "LinearisationTable",
                                            AiConv::kDword, 0xC0000, "const char* Key"};
constexpr AiElementForm kInputImpedance{"ProcessChannelPropAIInputImpedance", "inputimpedance", AiConv::kDword, 0xD0000,
                                        "const char* Key"};
// The one text form. Its group is a filler, since fillAiModeProperty hands no group to the text
// converter.
constexpr AiElementForm kChannelFeatures{"ProcessChannelFeaturesAI", "ChannelFeatures", AiConv::kText, 0,
                                         "const char* Key"};

// A generic row: its element, converter and group; keyAttribute set for
// the rows with a composed key.
struct AiGenericRow {
  const char* element;
  AiValueConverter converter;
  uint32_t group;
  // Left out, the key is the bare element name, so two such elements in one mode get the same key.
  // With an attribute, elements that differ in its value get separate keys.
  const char* keyAttribute = nullptr;
};

// A row's position becomes the template argument of its handler, so rows can be added or moved
// without touching other code. A name must not repeat one listed in makeAiModeRows, in any case:
// those rows are inserted first, and the first row of a name wins.
constexpr AiGenericRow kAiGenericRows[] = {
    {"iirfilterdelaycompensationenabled", AiConv::kDword, 0x90000},
    {"firfilter_advantialiasing", AiConv::kDword, 0x900000},
    {"adcmode", AiConv::kDword, 0},
    {"adcmaxsamplerate", AiConv::kDword, 0},
    {"moduleserialnumber", AiConv::kDword, 0},
    {"zeropaddingmode", AiConv::kDword, 0},
    {"upsampling", AiConv::kDword, 0},
    {"OutputMode", AiConv::kDword, 0x200000},
    {"sourcechannel_a", AiConv::kDword, 0x300000},
    {"sourcechannel_b", AiConv::kDword, 0x300000},
    {"MathOperation", AiConv::kDword, 0x400000},
    {"OutputValueType", AiConv::kDword, 0x500000},
    {"Direction", AiConv::kDword, 0x700000},
    {"WaveForm", AiConv::kDword, 0x800000},
    {"AutoRanging", AiConv::kDword, 0x90000},
    {"SampleRateDivider", AiConv::kDword, 0},
    {"adcphasecompensation", AiConv::kFloat, 0},
    {"delaycompensation", AiConv::kFloat, 0},
    {"OffsetCompensation", AiConv::kFloat, 0},
    {"fullscalegain", AiConv::kFloat, 0},
    {"Phase", AiConv::kFloat, 0},
    {"Frequency", AiConv::kFloat, 0},
    {"SmallRangeSampleCount", AiConv::kFloat, 0},
    {"Coefficient0", AiConv::kFloat, 0},
    {"Coefficient1", AiConv::kFloat, 0},
    {"Coefficient2", AiConv::kFloat, 0},
    {"Coefficient3", AiConv::kFloat, 0},
    {"Coefficient4", AiConv::kFloat, 0},
    {"Coefficient5", AiConv::kFloat, 0},
    {"Coefficient6", AiConv::kFloat, 0},
    {"Coefficient7", AiConv::kFloat, 0},
    {"Coefficient8", AiConv::kFloat, 0},
    {"firfilter_delaycompensation", AiConv::kDword, 0, "Type"},
    {"firfilter_type", AiConv::kDword, 0x100000, "Type"},
    {"firfilter_skipper_0", AiConv::kDword, 0, "Type"},
    {"firfilter_skipper_1", AiConv::kDword, 0, "Type"},
    {"firfilter_skipper_2", AiConv::kDword, 0, "Type"},
    {"firfilter_window", AiConv::kDword, 0xF0000, "Type"},
    {"firfilter_length", AiConv::kDword, 0, "Type"},
    {"shunttype", AiConv::kDword, 0x70000, "Type"},
    {"OutputValueWindowType", AiConv::kDword, 0x600000, "Type"},
    {"hpfilter_val", AiConv::kFloat, 0, "Type"},
    {"hpiirfilter_val", AiConv::kFloat, 0, "Type"},
    {"firfilter_delay", AiConv::kFloat, 0, "Type"},
    {"firfilter_passfreq", AiConv::kFloat, 0, "Type"},
    {"firfilter_lowcutofffreq_0", AiConv::kFloat, 0, "Type"},
    {"firfilter_highcutofffreq_0", AiConv::kFloat, 0, "Type"},
    {"firfilter_lowcutofffreq_1", AiConv::kFloat, 0, "Type"},
    {"firfilter_highcutofffreq_1", AiConv::kFloat, 0, "Type"},
    {"firfilter_lowcutofffreq_2", AiConv::kFloat, 0, "Type"},
    {"firfilter_highcutofffreq_2", AiConv::kFloat, 0, "Type"},
    {"OutputValueWindow", AiConv::kFloat, 0, "Type"},
    {"DutyCycle", AiConv::kFloat, 0, "Type"},
    {"Symmetry", AiConv::kFloat, 0, "Type"},
    {"Amplitude", AiConv::kFloat, 0, "Unit"},
    {"Offset", AiConv::kFloat, 0, "Unit"},
};

// The handler of generic row Row: a plain function, like the other rows.
template <std::size_t Row>
uint32_t aiGenericHandler(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const void* data) {
  constexpr const AiGenericRow& row = kAiGenericRows[Row];
  // The key attribute decides before the converter does: "Amplitude" is a float row but is traced
  // as genericProcessChannelPropAIWithRef_T, while "Phase" is traced as
  // genericProcessChannelPropAI_F.
  constexpr const char* traceName = row.keyAttribute != nullptr                 ? "genericProcessChannelPropAIWithRef_T"
                                    : row.converter == AiValueConverter::kDword ? "genericProcessChannelPropAI_DW"
                                                                                : "genericProcessChannelPropAI_F";
  const AiModeTarget& mode = aiModeTargetOf(data);
  korva_trace::GenericAiReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, traceName, pNode,
                                          static_cast<const void*>(pBd), nChannelNo, mode.modeName);
  if (pBd == nullptr) return 0xFFFFFFFFu;
  if constexpr (row.keyAttribute == nullptr) {
    return storeAiModeProperty(trace, pNode, mode.properties, row.element, "const char* Key", row.converter, row.group,
                               true);
  } else {
    // For an "Amplitude" element whose Unit is "V" the key becomes Amplitude Unit='V'. The key
    // object has to outlive the store call, which gets only a view of its text.
    AiKeyText key(row.element);
    appendAttributeKey(key, pNode, row.keyAttribute);
    return storeAiModeProperty(trace, pNode, mode.properties, key.view(), "const char* cKey", row.converter, row.group,
                               true);
  }
}

// Leaves numbered false, so names such as "Coefficient3" or "firfilter_skipper_0" are matched
// whole, with the digit as part of the name and not as a channel number.
NodeHandler aiModeRow(const char* name, uint32_t (*handler)(pugi::xml_node, Prop::Board*, int, const void*)) {
  NodeHandler row;
  row.name = name;
  row.onChannelData = handler;
  return row;
}

// The handler of a row with a key of its own, taking its mode from the data.
template <uint32_t (*Handler)(pugi::xml_node, Prop::Board*, int, const AiModeTarget&)>
uint32_t aiKeyedHandler(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const void* data) {
  return Handler(pNode, pBd, nChannelNo, aiModeTargetOf(data));
}

// The comma fold runs from left to right, so the rows enter the table in array order.
template <std::size_t... Rows>
void appendAiGenericRows(std::vector<NodeHandler>& rows, std::index_sequence<Rows...>) {
  (rows.push_back(aiModeRow(kAiGenericRows[Rows].element, aiGenericHandler<Rows>)), ...);
}

// Lists the element-specific rows and the rows with their own readers, then appends the generic
// ones. The names here serve only the lookup; the key comes from the form or the reader, so a
// renamed element has to be changed in both places.
std::vector<NodeHandler> makeAiModeRows() {
  std::vector<NodeHandler> rows{
      aiModeRow("lpfilter_val", aiElementHandler<kLpFilterVal>),
      aiModeRow("lpfilter_type", aiElementHandler<kLpFilterType>),
      aiModeRow("lpfilter_order", aiElementHandler<kLpFilterOrder>),
      aiModeRow("hpfilter_type", aiElementHandler<kHpFilterType>),
      aiModeRow("hpfilter_order", aiElementHandler<kHpFilterOrder>),
      aiModeRow("iirfilter_order", aiElementHandler<kIirFilterOrder>),
      aiModeRow("iirfilter_type", aiElementHandler<kIirFilterType>),
      aiModeRow("iirfilter_val", aiElementHandler<kIirFilterVal>),
      aiModeRow("hpiirfilter_order", aiElementHandler<kHpIirFilterOrder>),
      aiModeRow("hpiirfilter_type", aiElementHandler<kHpIirFilterType>),
      aiModeRow("InputType", aiElementHandler<kInputType>),
      aiModeRow("powerpeak", aiElementHandler<kPowerPeak>),
      aiModeRow("powercontinous", aiElementHandler<kPowerContinous>),
      aiModeRow("SensorType", aiElementHandler<kSensorType>),
      aiModeRow("SensorRes0", aiElementHandler<kSensorRes0>),
      aiModeRow("LinearisationTable", aiElementHandler<kLinearisationTable>),
      aiModeRow("inputimpedance", aiElementHandler<kInputImpedance>),
      aiModeRow("ChannelFeatures", aiElementHandler<kChannelFeatures>),
      aiModeRow("range", aiKeyedHandler<ProcessChannelPropAIRange>),
      aiModeRow("Excitation", aiKeyedHandler<ProcessChannelPropAIExcitation>),
      aiModeRow("SensorSupply", aiKeyedHandler<ProcessChannelPropAISensorSupply>),
      aiModeRow("ShuntTarget", aiKeyedHandler<ProcessChannelPropAIShuntTarget>),
      aiModeRow("shuntresistance", aiKeyedHandler<ProcessChannelPropAIShuntRes>),
      aiModeRow("bridgeres", aiKeyedHandler<ProcessChannelPropAIBridgeRes>),
  };
  appendAiGenericRows(rows, std::make_index_sequence<std::size(kAiGenericRows)>());
  return rows;
}

}  // namespace

// The static table stays empty until the first call. If makeAiModeRows throws, the once flag
// remains unset and the next call builds the rows again.
const HandlerTable& aiModeTable() {
  static HandlerTable table;
  return table.buildOnce(makeAiModeRows);
}

// The prefix reads the same as kAcqKeyExists, so duplicate lines of the analog-input modes and of
// the acquisition sections begin alike.
std::string aiKeyExistsText(const char* declaration, const char* key) {
  TraceLineBuffer line("Key already exists : ");
  korva_trace::appendTextItem(line, declaration, key, key);
  return line.getText();
}

// Reads attributes, then values, then settings. The converters' results are dropped, so a value
// that does not map is not reported to the caller, and the property keeps whatever was accepted.
// The group matters only for kDword and kFloat.
void fillAiModeProperty(Prop::Property& property, pugi::xml_node pNode, AiValueConverter converter, uint32_t group,
                        bool copyAttributes) {
  if (copyAttributes) copyXMLAttributes(property.attributes, pNode);
  // The value walk tells whether there is any other element child: only
  // then can a "Setting" child be there to read.
  bool otherElementSeen = false;
  // Every case passes the flag on. A converter added here without it would leave the flag false,
  // and the element's "Setting" children would be skipped.
  switch (converter) {
    case AiValueConverter::kDword:
      XML2Elements_DW(property.values, pNode, group, getAIPropertyCodeFromName, &otherElementSeen);
      break;
    case AiValueConverter::kFloat:
      XML2Elements_F(property.values, pNode, group, getAIPropertyCodeFromName, &otherElementSeen);
      break;
    case AiValueConverter::kText:
      XML2Elements_STR(property.values, pNode, &otherElementSeen);
      break;
    case AiValueConverter::kSpan:
      XML2Elements_Span(property.values, pNode, &otherElementSeen);
      break;
  }
  if (otherElementSeen) readSettings(property.settings, pNode);
}

// Cuts spaces and the characters from tab to carriage return (codes 9 to 13) off the end,
// independent of the locale; leading blanks stay, so " V  " becomes " V". A text of blanks only
// becomes empty. The result points into the caller's characters and lives no longer than they do.
std::string_view aiWithoutTrailingBlanks(std::string_view value) {
  while (!value.empty() && (value.back() == ' ' || (value.back() >= '\t' && value.back() <= '\r'))) {
    value.remove_suffix(1);
  }
  return value;
}

// Collects the text in buffer_ and moves to heap_ for good at the first part that does not fit.
// From then on heap_ holds the whole text, and size_ stays at the length that buffer_ had reached.
AiKeyText& AiKeyText::append(std::string_view part) {
  // A part may fill the buffer to its last byte: no terminator is stored, so the text has to be
  // read by its length.
  if (!onHeap_ && size_ + part.size() <= sizeof buffer_) {
    Prop::copyFewChars(buffer_ + size_, part.data(), part.size());
    size_ += part.size();
    return *this;
  }
  if (!onHeap_) {
    // The characters gathered so far go over first; otherwise the key would lose its beginning.
    heap_.assign(buffer_, size_);
    onHeap_ = true;
  }
  heap_.append(part);
  return *this;
}

// Adds a blank, the name, an equals sign and the value in single quotes. The 4 counts the blank,
// the equals sign and the two quotes: "Unit" with "V" takes 4 + 1 + 4 = 9 characters. A quote
// inside the value is not escaped.
AiKeyText& AiKeyText::appendPart(std::string_view name, std::string_view value) {
  const std::size_t length = name.size() + value.size() + 4;
  // The slow path gives the same text piece by piece. The first pieces may still land in the
  // buffer before a later one causes the move to the heap.
  if (onHeap_ || size_ + length > sizeof buffer_)
    return append(" ").append(name).append("='").append(value).append("'");
  // In the buffer: one bounds check for the whole part.
  char* out = buffer_ + size_;
  *out++ = ' ';
  Prop::copyFewChars(out, name.data(), name.size());
  out += name.size();
  *out++ = '=';
  *out++ = '\'';
  Prop::copyFewChars(out, value.data(), value.size());
  out += value.size();
  *out = '\'';
  // Taken from length and not from out, which still points at the closing quote and not past it.
  size_ += length;
  return *this;
}

void appendAttributeKey(AiKeyText& key, pugi::xml_node element, const char* attributeName) {
  // A missing attribute gives a null handle whose value is the empty string, so it needs no test
  // of its own.
  const std::string_view value = aiWithoutTrailingBlanks(element.attribute(attributeName).value());
  // An attribute that is missing, empty or blank adds nothing, so all three cases share the key of
  // the bare element name.
  if (!value.empty()) key.appendPart(attributeName, value);
}

// Takes the same steps as the generic rows with a key attribute, so the same element and attribute
// give the same key in both. The text is copied out because the key's storage ends with this call.
std::string buildAttributeKey(pugi::xml_node element, const char* elementName, const char* attributeName) {
  AiKeyText key(elementName);
  appendAttributeKey(key, element, attributeName);
  return std::string(key.view());
}
