// The enclosure bridges behind the bridge filter driver: the process-wide
// bridge list (one identification record per usable bridge, with the open
// filter handle kept for later writes), writing an image back, the filter
// driver's version text and the start of the bridge filter updater.
//
// Results are local codes: 0 success; 1 the write request failed or a text
// does not fit; 2 a missing argument or a bridge index outside the list;
// 3 user data too long or a short buffer; 4 the filter reported a failed
// write; the codec's codes otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "EncIdentData.h"

// Rebuilds the bridge list (closing the handles of the previous one) from
// the present bridges of the filter's interface, in enumeration order, and
// sets `count` to its size. With `image`, its first min(length, 256) bytes
// stand in for every bridge's EEPROM image. Always 0.
int enumerateBridges(int& count, const std::uint8_t* image = nullptr, std::size_t length = 0);
// Copies bridge `index` (all but Name); 2 for an index outside the list or
// a null output.
int getBridgeRecord(int index, EncIdentData* record);
int getBridgeUserDataSize(int index, int& size);
int bridgeListSize();
// Encodes the record and writes it into bridge `index`.
int writeBridgeEEPROM(int index, const EncIdentData& record);
// Closes every bridge handle and empties the list.
void releaseBridgeList();

// The filter driver's version text; always 0.
int checkBridgeFilterDriver(std::string& text);
int getBridgeFilterVersionText(char* buffer, int length);
int getBridgeFilterVersionTextLength(int& length);

// Whether a present Pericom bridge (E110 or E112) has no "vmencdrv" among
// its upper filters (whole names, any case).
bool presentBridgeLacksFilter();

// Starts "vm_bridge_updater.exe" next to the library with "--add" when a
// present bridge lacks the filter, and waits for it at most the updater
// time limit. Its exit code; -1 when the program file is missing; 0 when
// no bridge needs it, the library's path is unknown or the program cannot
// be started; kBridgeUpdaterHung when it did not end in time (it is ended
// and reported). Its lines go to the library's log; a bridge still without
// the filter afterwards is logged with the updater's exit code.
inline constexpr int kBridgeUpdaterHung = -2;
inline constexpr unsigned kDefaultBridgeUpdaterTimeoutMs = 60000;
int runBridgeUpdater();
// The same for a given program file.
int startBridgeUpdater(const std::string& program, unsigned timeoutMs);
void setBridgeUpdaterTimeout(unsigned milliseconds);
