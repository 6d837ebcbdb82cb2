// The translation of the explorer's device texts: board, slot and item
// names and the words the item models compose around them.
#pragma once
#include <QString>

// The text in the translation context "Devices"; the text itself when no
// loaded translation has it.
QString trDevices(const QString& text);
