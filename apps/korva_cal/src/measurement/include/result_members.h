// The member registry of the channel results record, declared without the
// registry's conversion machinery so that wide headers stay light.
#pragma once

#include <string>

#include "channel_results.h"

namespace uni {
template <class Record, class Key>
class StructMemberMap;
}  // namespace uni

namespace korva_cal {

using ResultMembers = uni::StructMemberMap<ChannelResults, std::string>;

}  // namespace korva_cal
