// Reading the AI channels of a board property document into a fresh model,
// beside the pugixml parse of the same text: 32 channels of eight modes
// with about thirty sub-elements each. The read should take at most three
// times the parse.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <pugixml.hpp>
#include <string>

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

}  // namespace
