// The reader framework of the board property document: tables of element
// handlers, one per section or element kind, and ProcessNode, which walks the
// element children of a node and calls the handler of each child's name.
// "AI3" is the name "AI" with the number 3 when the row is numbered.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Prop {
class Board;
}

using GeneralHandler = std::function<uint32_t(pugi::xml_node, Prop::Board*, int, const char*)>;

// One row of a handler table: a name and one callable; the other slots stay
// empty. Here context is the unsigned number pData points to (0 for none).
struct NodeHandler {
  const char* name = nullptr;  // null ends a row array
  bool numbered = false;
  uint32_t (*onNumbered)(pugi::xml_node, Prop::Board*, int number, uint32_t context) = nullptr;
  uint32_t (*onNumberedChannel)(pugi::xml_node, Prop::Board*, int channel, int number, uint32_t context) = nullptr;
  uint32_t (*onNumberedChannelData)(pugi::xml_node, Prop::Board*, int channel, int number, const void* data) = nullptr;
  uint32_t (*onChannelData)(pugi::xml_node, Prop::Board*, int channel, const void* data) = nullptr;
  uint32_t (*onNode)(pugi::xml_node, Prop::Board*, uint32_t context) = nullptr;
  uint32_t (*onNodeData)(pugi::xml_node, Prop::Board*, const void* data) = nullptr;
  GeneralHandler handler;

  // A plain row whose handler takes the node, the board and the context.
  static NodeHandler plain(const char* name, uint32_t (*onNodeHandler)(pugi::xml_node, Prop::Board*, uint32_t)) {
    NodeHandler row;
    row.name = name;
    row.onNode = onNodeHandler;
    return row;
  }

  // A row of a general callable (a plain function or a closure).
  static NodeHandler general(const char* name, bool numbered, GeneralHandler callable) {
    NodeHandler row;
    row.name = name;
    row.numbered = numbered;
    row.handler = std::move(callable);
    return row;
  }
};

struct HandlerLookup {
  bool found = false;
  const NodeHandler* row = nullptr;
  bool isNumbered = false;
  int32_t number = 0;
};

// Rows by name without regard to case. A reader keeps its table as a
// static object and builds it on its first call with buildOnce.
class HandlerTable {
 public:
  // Inserts the rows up to the one without a name; a name already in the
  // table (in any case) is dropped, so the first row of a name wins.
  void insertAll(const NodeHandler* rows);
  void insertAll(const std::vector<NodeHandler>& rows);

  // Fills the table once, however many threads make their first call at the
  // same time; later calls only read it.
  template <class MakeRows>
  const HandlerTable& buildOnce(MakeRows&& makeRows) {
    std::call_once(built_, [&] { insertAll(makeRows()); });
    return *this;
  }

  HandlerLookup lookup(std::string_view childName) const;
  std::size_t size() const { return rows_.size(); }

 private:
  const NodeHandler* findRow(std::string_view name) const;
  void index(std::size_t row);

  // Open addressing over the rows by a key of the name's length and three
  // of its characters, folded: the names of a table differ there as a rule,
  // so a lookup compares one candidate, without hashing the whole name.
  struct Slot {
    uint32_t key = 0;
    int32_t row = -1;  // -1 marks a free slot
  };

  std::vector<NodeHandler> rows_;
  std::vector<std::string> folded_;  // the rows' names folded, by row
  std::vector<Slot> slots_;          // a power of two, at most half taken
  std::once_flag built_;
};

// Reads the element children of pNode through the table; every nonzero
// handler result is logged, and the walk goes on. Always 0.
uint32_t ProcessNode(pugi::xml_node pNode, const HandlerTable& table, Prop::Board* pBd, int nChannelNo,
                     const void* pData);
