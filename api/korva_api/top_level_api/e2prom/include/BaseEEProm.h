// The base EEPROM document and its self-calibration part: every "SelfCal"
// element that is a direct child of the root, and the element at
// BoardInfo/SelfCal. A self-calibration document has a root of the base
// document's name and attributes holding copies of the top-level "SelfCal"
// elements and, when there was one, a "BoardInfo" element with the copy of
// BoardInfo/SelfCal.
#pragma once
#include <pugixml.hpp>

// Separates a complete base document into its master part (the rest) and
// its self-calibration part; the source is never changed. Without
// top-level "SelfCal" elements the master is the whole source and the
// self-calibration document a bare root. False when the source has no
// root element or a copy fails (both outputs then empty).
bool SplitBaseEEPromXML(const pugi::xml_document& source, pugi::xml_document& master, pugi::xml_document& selfCal);

// The same split of a source the caller gives up: its nodes become the
// master part without a copy, and it is left empty (also when the split
// fails; a source without a root element is refused and kept).
bool SplitBaseEEPromXML(pugi::xml_document&& source, pugi::xml_document& master, pugi::xml_document& selfCal);

// The in-place split of a restore: the top-level "SelfCal" elements and
// then "BoardInfo/SelfCal" move from doc into selfCal (a root of doc's name
// and attributes). Without top-level "SelfCal" elements selfCal is empty
// and doc unchanged. False when doc has no root element or a copy fails
// (selfCal then empty).
bool MoveSelfCalXML(pugi::xml_document& doc, pugi::xml_document& selfCal);

// Puts the self-calibration parts back into a base document: the children
// of selfCal's "BoardInfo" when base has no "BoardInfo/SelfCal", its
// top-level "SelfCal" elements when base has none. False when either
// document lacks a root element.
bool JoinBaseEEPromXML(pugi::xml_document& base, const pugi::xml_document& selfCal);
