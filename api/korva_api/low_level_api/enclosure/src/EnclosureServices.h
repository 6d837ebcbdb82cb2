// Hands the enclosure manager to the parts of the library that reach it
// through their service seams: the board manager's enclosure lookup and the
// configuration's enclosure set-up (image decoding, bridge updater, bridge
// enumeration, the PCI walk, the enclosure count, enumeration mode, merge
// switch and enclosure 0 defaults it decides, and the option vocabulary).
#pragma once

struct EnclosureRecord;
class KorvaEnclosure;

// Fills the seams; the manager itself is created and released with the
// driver's other singletons (createEnclosureMgr, releaseEnclosureMgr).
void installEnclosureServices();

// The set-up's view of an entry.
void copyToEnclosureRecord(KorvaEnclosure& entry, int index, EnclosureRecord& record);
