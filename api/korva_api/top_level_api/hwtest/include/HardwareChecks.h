// The board checks of a board's check definition: the hardware check (the
// whole sequence), the I2C, CAN and data-transfer checks, their string items on
// the board-information and firmware tables, and the result documents a
// host reads back. Failed tests show in the documents, not in the result
// codes.
#pragma once
#include <string>

class PropertyTableBuilder;

// Handler arguments: the board index (or 100010 for all boards), the
// sub-target's index, the sub-target's keyword as written (empty for the
// board itself) and the value text.
int SetHardwareCheck(int BrdNo, int TargetNo, std::string Target, std::string Val);
int SetI2CCheck(int BrdNo, int TargetNo, std::string Target, std::string Val);
// 514 while the host has an addressed board's CAN open.
int SetCANCheck(int BrdNo, int TargetNo, std::string Target, std::string Val);

int GetHardwareCheck(int BrdNo, int TargetNo, std::string Target, std::string& out);
int GetI2CCheck(int BrdNo, int TargetNo, std::string Target, std::string& out);
int GetCANCheck(int BrdNo, int TargetNo, std::string Target, std::string& out);
// The AI "hardwarecheck" getter: GetHardwareCheck with the AI keyword.
int getHardwareCheckResult(int BrdNo, int TargetNo, const std::string& Target, std::string& out);

// The AI range check's document: while a test case of an addressed board
// is unfinished only its estimated remaining duration ("EstDuration"),
// afterwards the channels' range documents. 100019 when the driver holds no
// self-test executors.
int GetHardwareCheckRange(int BrdNo, int TargetNo, std::string Target, std::string& out);
// The range-check text of a board's channels: "NA" for none, else the
// overall result of their documents' "Passed" ("Undone" without one).
std::string getRangeCheckBoardResult(int board, int TargetNo);
// The AI "hardwarecheckrange" getter.
int getHardwareCheckRangeResult(int BrdNo, int TargetNo, const std::string& Target, std::string& out);

// The "hardwarecheck", "i2ccheck", "cancheck" and "datatransfercheck" rows
// of the board-information and firmware tables.
void registerHardwareCheckProperties(PropertyTableBuilder& tables);
