// The versioned property templates of the board listing, and the date,
// time and overall result that self tests and calibrations write into their
// result documents.
#pragma once
#include <ctime>
#include <pugixml.hpp>
#include <string>
#include <vector>

// The "PropertyTemplate/BoardProperty/Properties" element of the board
// listing whose "Version" (hexadecimal, any case and width) is `version`,
// or the newest for -1; empty when there is none.
pugi::xml_node getPropertyTemplate(int version);
// Appends "Date" (DD.MM.YYYY) and "Time" (HH:MM:SS) of the local time.
void addDateTimeNodes(pugi::xml_node node);
// The same for a given local time.
void addDateTimeNodes(pugi::xml_node node, const std::tm& local);
// The overall result word of single-test results: an unknown word (logged)
// makes "False", then "SetupError", "HardwareError", "OverLimit", "False"
// (also for "eTR_Failure"), "Undone", else "True"; "NA" when every result
// is "NA" (or there is none).
std::string getOverallResult(const std::vector<std::string>& results);
