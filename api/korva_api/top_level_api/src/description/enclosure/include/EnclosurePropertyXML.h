// The enclosure property document: an enclosure's entry of the enclosure
// listing completed with what the enclosure manager knows of the enclosure
// (type, version, serial number, user data, options, PCI identification),
// with a copy saved for inspection in the SystemXML folder. Also the start's
// work on the enclosure listing: its two digests, which the driver keeps
// until it stops, and the option tables the enclosure manager answers its
// option look-ups from.
//
// Everything runs on the caller's thread (the driver start, or an export
// under the API lock) and takes no lock of its own. A missing enclosure
// manager or document cache is a runtime error "Singleton not instantiated".
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

// The KEY of the enclosure listing's "Key2Name" section whose `EncName` is
// the enclosure's name code ("%08X"), else the default KEY "01FFFFF0". Empty
// when the listing, its section or both keys are missing; every miss writes
// an error record. The node lies in the cached listing.
pugi::xml_node Key2NodeEnclosure(int nEnclosureNo);

// The property document of an enclosure below the enclosure count, or of the
// virtual enclosure 64. An enclosure other than 64 that already holds a
// document gets that same document back; 64 is made anew on every call.
// Saved on every successful call. Empty, after an error record, for an
// enclosure not accepted, a missing listing, a listing without
// "BaseRevision", or no KEY for the enclosure.
std::shared_ptr<pugi::xml_document> GenerateEnclosurePropertyXML(int nEnclosureNo);

// The enclosure's property document made (or handed back) as above and
// applied to its entry of the enclosure manager: 0; 100010 when no document
// is made or the manager does not take it.
int renewEnclosurePropertyXML(int nEnclosureNo);

// Writes the document unformatted as "Enc<n>_Properties.xml" into the
// SystemXML folder; a failure to write is ignored.
void saveEnclosurePropertyXML(const std::shared_ptr<pugi::xml_document>& document, int nEnclosureNo);

// Each value as four lower-case hexadecimal digits, without separator:
// {0x0012, 0xABCD} gives "0012abcd".
std::string formatOptionValuesHex(const std::vector<std::uint16_t>& values);

// The listing's keys: root `Entries`, one `Key2Name` per KEY with `Name`,
// `EncName`, `EncOption` and `UserSlotCnt` where the KEY has them. Empty
// when the listing is missing or has no key.
std::shared_ptr<pugi::xml_document> ProcessEnclosureListing_Key2Name();

// A copy of the whole listing whose "Key2Name" section has its imports and
// references resolved against its "EnclosureOptions" section (registered as
// "EnclosureListingXML"). Empty when the listing or either section is
// missing.
std::shared_ptr<pugi::xml_document> ProcessEnclosureListing_Key2NameRaw();

// Replaces the enclosure manager's option tables by those of the listing's
// "EnclosureOptions" section; nothing changes when the listing or the
// section is missing.
void loadEnclosureOptionsTable();
