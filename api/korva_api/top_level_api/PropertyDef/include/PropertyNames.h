// The constant name tables of the board property document: element,
// attribute and value names, addressed by position. A name may occur more
// than once; each occurrence has its own position.
#pragma once

#include <cstddef>

namespace Prop {

inline constexpr std::size_t kAcqPropertyNameCount = 170;
inline constexpr std::size_t kChannelPropertyNameCount = 429;
// 13 names and one empty entry.
inline constexpr std::size_t kGeneralValueNameCount = 14;

extern const char* const AcqPropertyNames[kAcqPropertyNameCount];
extern const char* const ChannelPropertyNames[kChannelPropertyNameCount];
extern const char* const GeneralValueNames[kGeneralValueNameCount];

// Positions the model and the readers address by name.
inline constexpr std::size_t kChannelNameDefault = 2;  // "Default"
inline constexpr std::size_t kGeneralNameID = 6;       // "ID"
inline constexpr std::size_t kGeneralNameUnit = 11;    // "Unit"

}  // namespace Prop
