// The AI scan descriptor items: where the samples of one AI channel, or of
// every AI channel of a board, lie in a scan, as a scan descriptor document.
#pragma once
#include <string>

#include "TargetInfo.h"

// Versions 1, 2 and 3 of the document. The board and channel segments come
// as the router parsed them: all boards or the channel group answer 100008.
int GetChannelAIScanDescriptorGeneric_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                          std::string& value, int version);
int GetChannelAIScanDescriptor_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                   std::string& value);
int GetChannelAIScanDescriptorV2_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                     std::string& value);
int GetChannelAIScanDescriptorV3_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                     std::string& value);
