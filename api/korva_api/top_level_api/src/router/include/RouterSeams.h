// What the string router, the target checks and the XML parameter
// interface need from the rest of the library, as small interfaces that the
// library installs once at start-up (tests install doubles). Until one is
// installed the router answers as if there were no boards, no enclosure
// manager and no documents, with the result codes named below.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

// The boards as discovery left them: the board count, the present flags
// and the channel counts per kind.
class BoardDirectory {
 public:
  virtual ~BoardDirectory() = default;
  // Signed board count; 0 or less means no board.
  virtual int32_t boardCount() const = 0;
  // Called only for 0 <= board < boardCount().
  virtual bool isBoardPresent(int32_t board) const = 0;
  // The board's channel count of a channel kind (TargetKind AI, CNT,
  // Discret, BoardCNT, CAN, CANFD, UART, ARef). Called only for
  // 0 <= board < boardCount().
  virtual uint32_t channelCount(int32_t board, int32_t kind) const = 0;
  // Whether the enclosure manager exists, and its enclosure count.
  virtual bool hasEnclosureManager() const = 0;
  virtual uint32_t enclosureCount() const = 0;
};

// The XML documents of a board or an enclosure.
enum class XmlDocument {
  BaseE2Prom,
  ConE2Prom,
  SelfCalE2Prom,
  BoardProperties,
  AITedsEx,
  EnclosureProperties,  // `owner` is the enclosure index
};

class XmlDocumentProvider {
 public:
  virtual ~XmlDocumentProvider() = default;
  // The document element of the document, or an empty node when the
  // document is absent or empty. The node stays valid while the owner keeps
  // the document, which it does for the length of an API call.
  virtual pugi::xml_node documentElement(XmlDocument which, int32_t owner) = 0;
  // The nodes held by the board's peripheral EEPROM data processors, in
  // their order; an empty node for a processor without document; an empty
  // list for a board without processors.
  virtual std::vector<pugi::xml_node> peripheralDocuments(int32_t board) = 0;
};

// The element path lookup of the XML documents: a "/"-separated path of
// element names, each with optional attribute filters, below `start`;
// an empty node when nothing is found.
using FindNodeFunction = pugi::xml_node (*)(const pugi::xml_node& start, const std::string& path);

// The API-level string properties ("driver" and "system" targets). `target`
// is the whole target text as the host wrote it.
using ApiLevelGetFunction = int (*)(const std::string& target, const std::string& item, std::string& value);
using ApiLevelSetFunction = int (*)(const std::string& target, const std::string& item, const std::string& value);

// Installing replaces what was installed; an empty pointer uninstalls.
void installBoardDirectory(std::shared_ptr<const BoardDirectory> directory);
void installXmlDocumentProvider(std::shared_ptr<XmlDocumentProvider> provider);
void installFindNode(FindNodeFunction findNode);
void installApiLevelPropertyHooks(ApiLevelGetFunction get, ApiLevelSetFunction set);

// The installed services; null when none is installed.
std::shared_ptr<const BoardDirectory> boardDirectory();
std::shared_ptr<XmlDocumentProvider> xmlDocumentProvider();
FindNodeFunction findNodeFunction();
ApiLevelGetFunction apiLevelGetFunction();
ApiLevelSetFunction apiLevelSetFunction();

// The board count of the installed directory, 0 without one.
int32_t installedBoardCount();
