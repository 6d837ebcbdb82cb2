// The translation of the explorer's device texts: board, slot and item
// names and the words the item models compose around them.
#pragma once
#include <QString>
#include <cstdint>

// The text in the translation context "Devices"; the text itself when no
// loaded translation has it.
QString trDevices(const QString& text);

// Which translations are in force: a number that changes whenever the
// translators of the application change (noteDevicesLanguageChange), so
// that a text translated before can tell it is out of date.
std::uint64_t devicesLanguageGeneration();
// Called by whoever installs or removes the application's translators.
void noteDevicesLanguageChange();
