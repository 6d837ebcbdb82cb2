// The sync-input items of the string router (target kind 40,
// "BoardID<n>/AcqProp/SyncSettings/SyncIn"; all boards through the board
// list, channel selectors refused): the 28 rows with their getters and
// setters.
#pragma once

#include "PropertyTable.h"

// The names of the sync-in settings in the property model, in the order of
// the rows ("Mode" first).
inline constexpr const char* kSyncInSettingNames[] = {"Mode",
                                                      "CorrectionLimit",
                                                      "Protocol",
                                                      "DelayMechanism",
                                                      "IPMode",
                                                      "IRIGFormat",
                                                      "InvertedInput",
                                                      "CableLengthCompensation",
                                                      "PropCoeff",
                                                      "IntCoeff",
                                                      "ControlValue",
                                                      "majorSdoId",
                                                      "minorSdoId",
                                                      "DomainNumber",
                                                      "Priority1",
                                                      "Priority2",
                                                      "FixedOffset",
                                                      "TimeScale",
                                                      "UTCOffsetValid",
                                                      "UTCOffset",
                                                      "AnnounceInterval",
                                                      "SyncInterval",
                                                      "DelayRequestInterval",
                                                      "AnnounceReceiptTimeout",
                                                      "TwoStepEnable",
                                                      "Profile",
                                                      "FollowUpInfo",
                                                      "PTPDestinationMac"};

void registerSyncInProperties(PropertyTableBuilder& tables);
