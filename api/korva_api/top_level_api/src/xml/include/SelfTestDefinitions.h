// Look-ups of the test definition elements of the self-test documents
// (below their "Variable" child) with their versions, and the check point
// edits the AI mode checks make on a working copy of a definition.
#pragma once
#include <map>
#include <pugixml.hpp>
#include <string>

// The "HardwareCheck" element with Target "AI" and the test type; version 0
// when it has none, -1 when it is no integer. Version untouched when there
// is no element.
pugi::xml_node GetHardwareCheckNode(const pugi::xml_node& parent, int& version, const std::string& testType);
pugi::xml_node GetGainSelfJustageNode(const pugi::xml_node& parent, int& version);
// Version -1 also when it is missing; not read for a null version.
pugi::xml_node GetOffsetCompensationNode(const pugi::xml_node& parent, int* version = nullptr);
pugi::xml_node GetThreeWireLineResistanceNode(const pugi::xml_node& parent, int* version = nullptr);

// Every child whose name contains "Invalid" is named "Checkpoint" again.
pugi::xml_node RestoreInvalidCheckpoints(pugi::xml_node node);
// Every check point (with "Excitation") whose trimmed "Unit" is the map's
// unit for the key is named "Invalid".
pugi::xml_node InvalidateCheckpointByUnit(pugi::xml_node node, const std::map<std::string, std::string>& units,
                                          const std::string& key);
// The map's "<excitation> <unit>" for the key goes into every check point
// with a "V" or "mA" unit; a value without blank changes nothing (logged).
pugi::xml_node SetCheckpointExcitation(pugi::xml_node node, const std::map<std::string, std::string>& excitations,
                                       const std::string& key);
