// The documents part of a board object: its merged listing, property
// document and property model, the board configuration and its result, the
// built-in variables and the channel-module document, with the nodes read
// from them. The board object (KorvaBoard.h) is made of this part and its
// siblings; a caller that needs only the documents reaches them through the
// board manager's `part<BoardDocuments>(board)` and includes this header.
//
// No XML library here: documents and nodes are declared, and the users of
// a node include <pugixml.hpp> themselves.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace Prop {
class Board;
}

class BoardIdentity;

// The full scales of the calibrated ranges of one channel's element of the
// channel-module document, as the module's TEDS gives them
// ("AdcDisplayedMaxValue0" to "3"): an unused range reads 0 and is left out.
std::vector<double> channelModuleFullScales(const pugi::xml_node& module);

class BoardDocuments {
 public:
  BoardDocuments(const BoardDocuments&) = delete;
  BoardDocuments& operator=(const BoardDocuments&) = delete;

  // Raw (null when empty) or shared.
  pugi::xml_document* getPropertiesXML() const { return propertiesXML_.get(); }
  std::shared_ptr<pugi::xml_document> getPropertiesXMLShared() const { return propertiesXML_; }
  void setPropertiesXML(std::shared_ptr<pugi::xml_document> document) { propertiesXML_ = std::move(document); }
  // The merge result is only read once made: boards with the same result
  // share one document.
  const pugi::xml_document* getMergedListingXML() const { return mergedListingXML_.get(); }
  std::shared_ptr<const pugi::xml_document> getMergedListingXMLShared() const { return mergedListingXML_; }
  void setMergedListingXML(std::shared_ptr<const pugi::xml_document> document) {
    mergedListingXML_ = std::move(document);
  }
  pugi::xml_document* getBoardConfigXML() const { return boardConfigXML_.get(); }
  std::shared_ptr<pugi::xml_document> getBoardConfigXMLShared() const { return boardConfigXML_; }
  // Null stores none; a document without nodes counts as none as well.
  void setBoardConfigXML(std::shared_ptr<pugi::xml_document> document) { boardConfigXML_ = std::move(document); }
  bool hasBoardConfigXML() const;
  bool hasConfigResultXML() const;
  pugi::xml_document* getConfigResultXML() const { return configResultXML_.get(); }
  void setConfigResultXML(std::shared_ptr<pugi::xml_document> document) { configResultXML_ = std::move(document); }
  // The property document, the merged listing and the built-in variables
  // are dropped (the board keeps its configuration documents).
  void releaseDocuments();

  pugi::xml_node getChannelConfigNode() const;
  // The full scales of the module of AI channel `channel`, largest first;
  // empty without a module that lists them.
  std::vector<double> channelModuleRanges(std::int32_t channel) const;

  // Held by the load of a configuration document for its length. What the
  // document sets was the board's own when it was saved, perhaps before a
  // channel module was fitted: the setters may take such a value to what
  // the board takes now, where a host's own set of it is refused.
  class ConfigurationLoad {
   public:
    explicit ConfigurationLoad(std::shared_ptr<BoardDocuments> board) : board_(std::move(board)) {
      if (board_) ++board_->configurationLoads_;
    }
    ~ConfigurationLoad() {
      if (board_) --board_->configurationLoads_;
    }
    ConfigurationLoad(const ConfigurationLoad&) = delete;
    ConfigurationLoad& operator=(const ConfigurationLoad&) = delete;

   private:
    std::shared_ptr<BoardDocuments> board_;
  };
  bool loadingConfiguration() const { return configurationLoads_ > 0; }
  // The built-in variable document (root `__API`), which the listing merge
  // makes; kept until the board's documents are released.
  std::shared_ptr<pugi::xml_document> getBuiltInVariablesXMLShared() const { return builtInVariablesXML_; }
  void setBuiltInVariablesXML(std::shared_ptr<pugi::xml_document> document) {
    builtInVariablesXML_ = std::move(document);
  }
  // That document's root element "__API", which the resolvers register
  // under the same name; empty without the document.
  pugi::xml_node getConfigSourceRoot() const;
  void setModularChannelConfigXML(std::shared_ptr<pugi::xml_document> document) {
    modularChannelConfigXML_ = std::move(document);
  }
  // A new, empty channel-module document (root "ModularChannelConfig"),
  // replacing the board's; its root.
  pugi::xml_node resetChannelModuleDocument();
  // "BoardSetup/BaseBoard" and "BoardSetup/ConBoard" below the root of the
  // property document; empty without document or root.
  pugi::xml_node getBaseBoardNode() const;
  pugi::xml_node getConBoardNode() const;

  // "BoardFeatures/AI/Channels" as a decimal int32; 0 when missing. Throws
  // std::invalid_argument or std::out_of_range for a text that is no int32.
  std::int32_t getAIChannelCount() const;
  // "SystemInfo/SlotNo"; "SlotNo Failed" when missing.
  std::string getSlotNoString() const;
  bool supportsChannelModules() const;

  std::shared_ptr<Prop::Board> getPropBoard() const { return propBoard_; }
  void setPropBoard(std::shared_ptr<Prop::Board> model) { propBoard_ = std::move(model); }
  // The record's tables built from the property model: the counter signal
  // source levels and the shared channel tables (analog-output constants
  // and pattern memory). Without record nothing happens; without model the
  // tables are emptied.
  void buildSignalSourceLevels();
  void buildSharedChannelTables();
  // Whether the board reads its TEDS through the connector block: the
  // description names "Teds_XK27R" and the base firmware supports it (or
  // the board is simulated).
  bool usesConnectorBlockTeds() const;

 protected:
  // The configuration documents start empty, the others absent. The part
  // reads and fills the board's record through `identity`, a part of the
  // same board object.
  explicit BoardDocuments(const BoardIdentity& identity);
  ~BoardDocuments();

  std::shared_ptr<const pugi::xml_document> mergedListingXML_;
  std::shared_ptr<pugi::xml_document> propertiesXML_;
  std::shared_ptr<pugi::xml_document> boardConfigXML_;
  std::shared_ptr<pugi::xml_document> configResultXML_;
  std::shared_ptr<pugi::xml_document> builtInVariablesXML_;
  std::shared_ptr<pugi::xml_document> modularChannelConfigXML_;
  std::shared_ptr<Prop::Board> propBoard_;

 private:
  const BoardIdentity& identity_;
  int configurationLoads_ = 0;
};
