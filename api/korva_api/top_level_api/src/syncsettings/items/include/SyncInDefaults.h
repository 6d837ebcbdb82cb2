// The sync-input mode and its defaults: the mode setter, which replaces the
// whole sync-in record with the new mode's defaults and DefaultSettings,
// and the appliers the board reset and the sync-output mode setter use.
//
// A failed default step is logged with its setting's name, its code merged
// into the result (mergeErrorCode), and the other steps still run.
#pragma once
#include <cstdint>
#include <string>

#include "BoardSyncRecords.h"
#include "Property.h"

// The current code of the record field a master setting's name stands
// for ("mode" and the coded settings, any case); 0xFFFFFFFF for another.
uint32_t syncInSettingCode(BOARD_ACQUISITION_SYNC_IN_PROP& record, const std::string& name);
// The referenced property's "Default" into the field of that setting name
// (any case); "mode" and unknown names change nothing.
void assignReferencedSyncInSetting(const Prop::Property& referenced, BOARD_ACQUISITION_SYNC_IN_PROP& record,
                                   const std::string& setting);

// The "mode" item's setter.
int SetTimingSyncInMode_Str(int nBoardNo, int channel, const char* pcVal);

// The record reset (mode kept), then the defaults of the mode's settings.
int applySyncInModeDefaults(const Prop::PropertyMap& modeSettings, BOARD_ACQUISITION_SYNC_IN_PROP& record);
// One step of the above (the name in any case); may throw on document
// content it cannot read.
int applySyncInSettingDefault(const Prop::PropertyMap& modeSettings, BOARD_ACQUISITION_SYNC_IN_PROP& record,
                              const std::string& setting);
// The DefaultSettings string commands of the sync-in mode; 0 when none.
int applySyncInModeDefaultSettings(int board, uint32_t mode);
int applySyncInCurrentModeDefaultSettings(int board);
// The board reset's sync-in mode: the persisted mode of a timing updater
// that keeps one, else the "Default" of "SyncIn", else "Disable" when the
// document offers it, else a reset record. A board without "SyncIn" gets
// the not-used mode and a reset record.
int applySyncInDefaults(int board);
