// Sample generators made by name; names are found in any letter case.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "acq_sim/SampleGenerator.h"

namespace acq_sim {

struct CaseInsensitiveLess {
  bool operator()(std::string_view left, std::string_view right) const;
};

// The generator an analog input carries by default, by its channel number:
// the simulation's boards and a simulated board function alike.
const char* defaultAnalogGenerator(std::uint32_t channel);

class GeneratorRegistry {
 public:
  // Holds the standard analog, counter, digital and buffer-position generators.
  GeneratorRegistry();
  GeneratorRegistry(const GeneratorRegistry&) = delete;
  GeneratorRegistry& operator=(const GeneratorRegistry&) = delete;

  // False, and nothing replaced, when the name is present in any letter case.
  bool registerCreator(const std::string& name, std::shared_ptr<GeneratorCreator> creator);
  bool contains(const std::string& name) const;
  // An empty pointer for an unknown name.
  SampleDataGeneratorPtr create(const std::string& name, const acq_common::ScanEntries& entries,
                                IfDataGeneratorTimeBase& timeBase) const;

 private:
  std::map<std::string, std::shared_ptr<GeneratorCreator>, CaseInsensitiveLess> creators_;
};

}  // namespace acq_sim
