// The board temperatures every AI self-measurement reads at its start, and
// the one rule that decides from them whether a board's limits are
// relaxed.
#pragma once

#include <functional>
#include <string>

// The text of a temperature that was not read, or that the board does not
// state: no number, so it never relaxes a limit.
inline constexpr const char* kTemperatureUnread = "False";

// "BaseTemp", "ConTemp" and "CalTemp" of every board of the board number,
// each handed to `store` (board, name, text); a failed item read stores
// kTemperatureUnread and is logged, a missing calibration temperature
// stores kTemperatureUnread with 260802 (no base EEPROM document) or
// 260801 (no calibration node). The results merged.
int readBoardTemperatures(int boardNo, const std::function<void(int, const char*, const std::string&)>& store);

// The whole text one number, nothing before or after it, read the same
// under any locale of the host.
bool parseWholeFloat(const std::string& text, float& value);

// True when both texts are whole numbers 10 degrees or more apart; an
// unread or unstated temperature says nothing about the board's drift.
bool temperaturesCallForWiderLimits(const std::string& base, const std::string& cal);
