// Reading the AI channels of a board property document into a fresh model,
// beside the pugixml parse of the same text: 32 channels of eight modes
// with about thirty sub-elements each. Two more references show what any
// read costs at least: a walk that visits every node, attribute and text
// of the parsed document and builds nothing, and the model of the same
// shape put in directly, without the document.
//
// The goal of a read within three times the parse is out of reach: the
// parse is the fastest of the four rows (pugixml in place, about 750 MB/s),
// and the two references alone come to about 2.7 times it (the walk 1.3,
// the model put in directly 1.4, medians of five on one core), which
// leaves the read a third of a parse for turning every text into its value
// and key. That sum of the references is the read's floor; the read itself
// measures about 8.5 times the parse, about three times that floor.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ChannelPropAIReaders.h"
#include "PropBoard.h"

namespace {

// Both sides run on a warm heap. Otherwise glibc gives the parse's copy of
// the 640 KB text a fresh mapping in every iteration (blocks above 128 KB
// are mapped, and freed memory at the top is given back), so the parse
// would be timed with the page faults of that mapping, which the model's
// small blocks, taken again from the freed ones, never pay.
const bool kBenchWarmHeap = [] {
  mallopt(M_MMAP_THRESHOLD, 4000000);
  mallopt(M_TRIM_THRESHOLD, 100000000);
  return true;
}();

constexpr int kBenchAiChannels = 32;
const char* const kBenchAiModes[] = {"Voltage",    "Current", "Bridge",        "IEPE",
                                     "Resistance", "Charge",  "Potentiometer", "Frequency"};

void appendBenchAiModeBody(std::string& text) {
  const char* const units[] = {"V", "mV"};
  for (int r = 0; r < 8; ++r) {
    text += "<range Unit='" + std::string(units[r % 2]) + "' Type='T" + std::to_string(r) +
            "'><ID0>-10..10</ID0><ID1>5</ID1></range>";
  }
  for (const char* type : {"Lowpass", "Highpass", "Bandpass", "Bandstop"}) {
    text += std::string("<firfilter_type Type='") + type + "'><ID0>" + type + "</ID0></firfilter_type>";
    text += std::string("<firfilter_passfreq Type='") + type + "'><ID0>100</ID0><ID1>1000</ID1></firfilter_passfreq>";
  }
  text +=
      "<lpfilter_val><ID0>Auto</ID0><ID1>100</ID1><ID2>1000</ID2></lpfilter_val>"
      "<lpfilter_type><ID0>Bessel</ID0><ID1>Butterworth</ID1></lpfilter_type>"
      "<lpfilter_order><ID0>2</ID0><ID1>4</ID1></lpfilter_order>"
      "<hpfilter_type><ID0>Butterworth</ID0></hpfilter_type>"
      "<InputType><ID0>SE</ID0><ID1>DIFF</ID1><ID2>BRFULL</ID2></InputType>"
      "<Excitation Unit='V' Type='DC'><ID0>2.5</ID0><ID1>5</ID1></Excitation>"
      "<SensorSupply Unit='V'><ID0>24</ID0></SensorSupply>"
      "<shuntresistance Type='Internal'><ID0>100000</ID0></shuntresistance>"
      "<bridgeres Type='Full'><ID0>350</ID0><ID1>1000</ID1></bridgeres>"
      "<Amplitude Unit='V'><ID0>1</ID0></Amplitude><Offset Unit='V'><ID0>0</ID0></Offset>"
      "<AutoRanging><ID0>False</ID0><ID1>True</ID1></AutoRanging>"
      "<Coefficient0><ID0>1</ID0></Coefficient0><Coefficient1><ID0>0</ID0></Coefficient1>"
      "<ChannelFeatures><ID0>TEDS</ID0><ID1>Shunt</ID1></ChannelFeatures>";
}

const std::string& benchAiDocumentText() {
  static const std::string text = [] {
    std::string t = "<ChannelProperties>";
    for (int n = 0; n < kBenchAiChannels; ++n) {
      t += "<AI" + std::to_string(n) + " Default='Voltage'>";
      for (const char* mode : kBenchAiModes) {
        t += std::string("<Mode Mode='") + mode + "'>";
        appendBenchAiModeBody(t);
        t += "</Mode>";
      }
      t += "<Used><ID0>True</ID0></Used></AI" + std::to_string(n) + ">";
    }
    return t + "</ChannelProperties>";
  }();
  return text;
}

void BM_ParseAiDocument(benchmark::State& state) {
  const std::string& text = benchAiDocumentText();
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAiDocument);

void BM_ReadAiDocumentIntoFreshModel(benchmark::State& state) {
  const std::string& text = benchAiDocumentText();
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  for (auto _ : state) {
    Prop::Board model(128);
    int n = 0;
    for (pugi::xml_node channel = doc.document_element().first_child(); channel; channel = channel.next_sibling()) {
      benchmark::DoNotOptimize(ProcessChannelPropAI(channel, &model, n++));
    }
    benchmark::DoNotOptimize(model.channels.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadAiDocumentIntoFreshModel);

std::size_t visitAll(pugi::xml_node node) {
  std::size_t seen = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) {
      seen += std::strlen(child.value());
      continue;
    }
    seen += std::strlen(child.name());
    for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
      seen += std::strlen(a.name()) + std::strlen(a.value());
    }
    seen += visitAll(child);
  }
  return seen;
}

void BM_WalkAiDocument(benchmark::State& state) {
  const std::string& text = benchAiDocumentText();
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  for (auto _ : state) benchmark::DoNotOptimize(visitAll(doc.document_element()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WalkAiDocument);

// One sub-element of a mode: a property with its attributes and values.
struct BareProperty {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::size_t values = 0;
};

struct BareMode {
  std::string name;
  std::vector<BareProperty> properties;
};

// The modes of every channel as the document has them; each sub-element
// named apart by its place, as the composed keys name them apart.
std::vector<std::vector<BareMode>> bareShape() {
  const std::string& text = benchAiDocumentText();
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  std::vector<std::vector<BareMode>> channels;
  for (pugi::xml_node channel = doc.document_element().first_child(); channel; channel = channel.next_sibling()) {
    std::vector<BareMode>& modes = channels.emplace_back();
    for (pugi::xml_node mode = channel.child("Mode"); mode; mode = mode.next_sibling("Mode")) {
      BareMode& bare = modes.emplace_back();
      bare.name = mode.attribute("Mode").value();
      for (pugi::xml_node sub = mode.first_child(); sub; sub = sub.next_sibling()) {
        BareProperty& property = bare.properties.emplace_back();
        property.name = std::string(sub.name()) + " " + std::to_string(bare.properties.size());
        for (pugi::xml_attribute a = sub.first_attribute(); a; a = a.next_attribute()) {
          property.attributes.emplace_back(a.name(), a.value());
        }
        for (pugi::xml_node id = sub.first_child(); id; id = id.next_sibling()) ++property.values;
      }
    }
  }
  return channels;
}

void BM_BuildBareAiModel(benchmark::State& state) {
  const std::vector<std::vector<BareMode>> shape = bareShape();
  for (auto _ : state) {
    Prop::Board model(128);
    int n = 0;
    for (const std::vector<BareMode>& modes : shape) {
      model.addChannel(n, Prop::kChannelAI);
      for (const BareMode& mode : modes) {
        model.addMode(n, Prop::kChannelAI, mode.name);
        Prop::PropertyMap& properties = model.findMode(n, Prop::kChannelAI, mode.name)->properties;
        properties.reserve(mode.properties.size());
        for (const BareProperty& bare : mode.properties) {
          Prop::Property& property = *properties.createIfAbsent(bare.name);
          for (const auto& [name, value] : bare.attributes) property.attributes.setText(name, value);
          for (std::size_t id = 0; id < bare.values; ++id) {
            Prop::IDElement& element = property.values.emplace_back();
            element.value.setFloat(1.0f);
            element.attributes.setUInt("ID", static_cast<uint32_t>(id));
          }
        }
      }
      ++n;
    }
    benchmark::DoNotOptimize(model.channels.size());
  }
}
BENCHMARK(BM_BuildBareAiModel);

}  // namespace
