// Fuzzes the reader of the board property document: one input is a
// property document, read into a fresh property model of board 0 by the
// top-level reader (every section, channel and shared section reader
// below it), read a second time into the same model, as a reload does,
// and then walked: every property of every channel, mode, section and role
// is printed, so a value the readers stored badly is touched. The board's
// described channel counts are cleared after each input. No file is read
// or written.
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <sstream>

#include "BoardProp.h"
#include "BoardPropertyReader.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"

namespace {

constexpr int kFuzzedBoard = 0;

void printProperties(const Prop::PropertyMap& properties, std::ostream& out) {
  for (const auto& [name, property] : properties) property.dump(out, 0);
}

void printGroups(const Prop::NamedGroups& groups, std::ostream& out) {
  for (const auto& [name, group] : groups) printProperties(group.properties, out);
}

void printModel(const Prop::Board& board) {
  std::ostringstream out;
  for (const auto& [key, channel] : board.channels) {
    printProperties(channel.properties, out);
    printGroups(channel.modes, out);
  }
  printGroups(board.signalSources.modes, out);
  printGroups(board.sharedSections.modes, out);
  printGroups(board.sections, out);
  for (const auto& [role, element] : board.roles) {
    printGroups(element.modes, out);
    printProperties(element.defaults.properties, out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  createBoardMgr();
  getBoardMgr().createBoards();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pugi::xml_document document;
  if (!document.load_buffer(data, size)) return 0;
  Prop::Board board(kFuzzedBoard);
  ProcessBoardPropertyXML(document.document_element(), &board);
  ProcessBoardPropertyXML(document.document_element(), &board);
  printModel(board);
  g_boardProps[kFuzzedBoard].FeatureInfo = {};
  return 0;
}
