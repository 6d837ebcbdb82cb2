/*
 * Makes sample generators by name. The constructor enters a creator for each built-in generator,
 * registerCreator adds further ones, and create looks the name up and hands the scan entries and
 * time base to the creator found.
 */
#include "acq_sim/GeneratorRegistry.h"

#include <algorithm>

#include "acq_sim/AnalogSampleGenerators.h"
#include "acq_sim/DigitalSampleGenerators.h"

namespace acq_sim {

const char* defaultAnalogGenerator(std::uint32_t channel) {
  static const char* const kByChannel[] = {"ModulatedAnalogSampleGenerator", "TriangularAnalogSampleGenerator",
                                           "SawtoothAnalogSampleGenerator", "ImpulseTrainAnalogSampleGenerator"};
  // Neighbouring channels share a generator and the pattern repeats after eight: channel 13 gives
  // 13 % 8 = 5, then 5 / 2 = 2, the sawtooth. The index stays within 0 to 3.
  return kByChannel[(channel % 8) / 2];
}

// Names that differ only in the case of ASCII letters are equivalent, as neither sorts before the
// other.
bool CaseInsensitiveLess::operator()(std::string_view left, std::string_view right) const {
  // Taking the byte as unsigned puts those above 127 after ASCII, whether or not char is signed.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                      [&](char a, char b) { return lower(a) < lower(b); });
}

// The names defaultAnalogGenerator returns must stay among these, or create finds nothing for a
// channel's default.
GeneratorRegistry::GeneratorRegistry() {
  registerCreator("DefaultAnalogSampleGenerator", std::make_shared<GeneratorCreatorT<DefaultAnalogSampleGenerator>>());
  registerCreator("Dual16bAnalogSampleGenerator", std::make_shared<GeneratorCreatorT<Dual16bAnalogSampleGenerator>>());
  registerCreator("ModulatedAnalogSampleGenerator",
                  std::make_shared<GeneratorCreatorT<ModulatedAnalogSampleGenerator>>());
  registerCreator("ImpulseTrainAnalogSampleGenerator",
                  std::make_shared<GeneratorCreatorT<ImpulseTrainAnalogSampleGenerator>>());
  registerCreator("SawtoothAnalogSampleGenerator",
                  std::make_shared<GeneratorCreatorT<SawtoothAnalogSampleGenerator>>());
  registerCreator("TriangularAnalogSampleGenerator",
                  std::make_shared<GeneratorCreatorT<TriangularAnalogSampleGenerator>>());
  registerCreator("ConstantSignalAnalogSampleGenerator",
                  std::make_shared<GeneratorCreatorT<ConstantSignalAnalogSampleGenerator>>());
  registerCreator("DefaultCounterSampleGenerator",
                  std::make_shared<GeneratorCreatorT<DefaultCounterSampleGenerator>>());
  registerCreator("DefaultSubCounterSampleGenerator",
                  std::make_shared<GeneratorCreatorT<DefaultSubCounterSampleGenerator>>());
  registerCreator("DefaultDigitalSampleGenerator",
                  std::make_shared<GeneratorCreatorT<DefaultDigitalSampleGenerator>>());
  registerCreator("BufferPosSampleGenerator", std::make_shared<GeneratorCreatorT<BufferPosSampleGenerator>>());
}

bool GeneratorRegistry::registerCreator(const std::string& name, std::shared_ptr<GeneratorCreator> creator) {
  // A name already present keeps its creator, and the result is false. A null creator is stored
  // like any other.
  return creators_.emplace(name, std::move(creator)).second;
}

// True for a name with a null creator too, although create then returns an empty pointer.
bool GeneratorRegistry::contains(const std::string& name) const { return creators_.count(name) != 0; }

SampleDataGeneratorPtr GeneratorRegistry::create(const std::string& name, const acq_common::ScanEntries& entries,
                                                 IfDataGeneratorTimeBase& timeBase) const {
  auto found = creators_.find(name);
  // An unknown name is no exception: the caller gets an empty pointer to test for.
  if (found == creators_.end() || !found->second) return {};
  return found->second->create(entries, timeBase);
}

}  // namespace acq_sim
