// The board object's header keeps the XML library out of its includers: a
// unit that includes only it must not see pugixml. Compiled on its own, not
// in a unity batch, so no neighbour's include hides a regression.
#include "KorvaBoard.h"

#ifdef PUGIXML_VERSION
#error "KorvaBoard.h pulls in pugixml; declare the XML types instead"
#endif
