// The listed 43XX_MULTI entries as the host tests open them: base model,
// version word 0 (8 on the eight-channel board), feature bits and channel
// count, a simulated system with the entry in slot 2 of an enclosure, and
// a test fixture that opens it.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "sim_support.h"

namespace korva_host::multi_43xx {

using Settings = std::vector<std::pair<std::string, std::string>>;

struct Entry {
  const char* baseModel;
  const char* baseVersion;
  const char* featureSet;
  int channels;
};
inline constexpr Entry k4{"02000018", "01000", "00000000", 4};
inline constexpr Entry k8{"02000019", "00008", "00000000", 8};
inline constexpr Entry k4Hf{"0200001A", "01000", "00000600", 4};

inline std::string oneSimulated(const Entry& entry) {
  return loggerSection("LogDeveloperDebug") +
         simulatedBoards({std::string("<KEY BaseModel='") + entry.baseModel + "' BaseVersion='" + entry.baseVersion +
                          "' ConModel='FFFFFFFF' FeatureSet='" + entry.featureSet +
                          "'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// A host test on one listed entry, started and opened as board 0.
class OneEntryTest : public HostTest {
 protected:
  void open(const Entry& entry) {
    writeConfiguration(oneSimulated(entry));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
};

}  // namespace korva_host::multi_43xx
