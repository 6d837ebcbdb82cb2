// The setting codes the start/stop sequences test: value bits of the
// signal-source, operation-mode and external-trigger names.
#pragma once
#include <cstdint>

namespace korva {

inline constexpr std::uint32_t kSourceLow = 0xF0;
inline constexpr std::uint32_t kSourceHigh = 0xF1;
inline constexpr std::uint32_t kSourcePps = 0x17;
inline constexpr std::uint32_t kOperationModeMaster = 1;
inline constexpr std::uint32_t kExtTriggerFalse = 15;

// A route whose source is "Low" or "High" carries a constant level.
inline bool isConstantLevel(std::uint32_t source) { return source == kSourceLow || source == kSourceHigh; }

}  // namespace korva
