// The channel's node of the board's base calibration.
#include "ChannelBaseCalNode.h"

#include <cstdio>

#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "KorvaBoardMgr.h"
#include "XMLSupport.h"
#include "signatures/UpdaterSignatures.h"

// Selects the element AI<channel> under the board's base calibration node, giving an empty node
// instead of an error code when the board is invalid or its document or calibration node is
// absent.
pugi::xml_node findChannelAINodeBase(int board, int channel) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "findChannelAINodeBase", board,
                                           channel);
  KorvaBoardMgr& manager = getBoardMgr();
  if (!manager.isValidBoard(board)) return {};
  const auto facets = manager.part<BoardFacetAccess>(board);
  if (!facets->getBaseE2PromXML()) return {};
  char name[260];
  const int length = std::snprintf(name, sizeof(name), "AI%d", channel);
  // snprintf returns the full length it needed, so 260 or more would mean a cut-off name.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof(name)) return {};
  const pugi::xml_node baseCal = facets->getBaseCalNode();
  if (!baseCal) return {};
  return selectXPathNode(baseCal, name);
}
