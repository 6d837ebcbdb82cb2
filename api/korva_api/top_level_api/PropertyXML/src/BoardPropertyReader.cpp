// The top-level reader of a board property document and its two channel
// sections. The three handler tables are built once per process and only
// read afterwards, so several boards may be read at the same time; each
// read writes only its own model and its own board record.
#include "BoardPropertyReader.h"

#include <vector>

#include "AcquisitionPropReaders.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "ChannelPropAIReaders.h"
#include "ChannelPropCANReaders.h"
#include "ChannelPropCNTReaders.h"
#include "ChannelPropDIOARefReaders.h"
#include "ChannelPropUARTReaders.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "SignalSourceReaders.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

constexpr uint32_t kDocumentReadNothing = 0xFFFFFFFFu;  // a null board model

// The board record of the model's board, or none for an index without one.
BOARD_PROP* documentRecordOf(const Prop::Board& board) {
  const int index = board.boardIndex();
  return index >= 0 && index < kBoardPropCount ? &g_boardProps[index] : nullptr;
}

// Row callables over the readers' own signatures: a section reader takes
// no context, a channel reader the channel index and, for some kinds, the
// context as its pass-through argument.
template <uint32_t (*Reader)(pugi::xml_node, Prop::Board*)>
uint32_t readWholeElement(pugi::xml_node node, Prop::Board* board, uint32_t) {
  return Reader(node, board);
}
template <uint32_t (*Reader)(pugi::xml_node, Prop::Board*, int)>
uint32_t readIndexedChannel(pugi::xml_node node, Prop::Board* board, int index, uint32_t) {
  return Reader(node, board, index);
}
template <class PassThrough, uint32_t (*Reader)(pugi::xml_node, Prop::Board*, int, PassThrough)>
uint32_t readIndexedChannelPassing(pugi::xml_node node, Prop::Board* board, int index, uint32_t context) {
  return Reader(node, board, index, static_cast<PassThrough>(context));
}

NodeHandler numberedChannelRow(const char* name,
                               uint32_t (*reader)(pugi::xml_node, Prop::Board*, int number, uint32_t context)) {
  NodeHandler row;
  row.name = name;
  row.numbered = true;
  row.onNumbered = reader;
  return row;
}

// Children of "ChannelProperties": one numbered row per channel kind, and
// the counter signal sources. The context is 0 for every row.
const HandlerTable& channelSectionTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        numberedChannelRow("AI", &readIndexedChannel<&ProcessChannelPropAI>),
        numberedChannelRow("CNT", &readIndexedChannelPassing<uint32_t, &ProcessChannelPropCNT>),
        numberedChannelRow("Discret", &readIndexedChannel<&ProcessChannelPropDIO>),
        numberedChannelRow("BoardCNT", &readIndexedChannelPassing<uint32_t, &ProcessChannelPropBoardCNT>),
        numberedChannelRow("CAN", &readIndexedChannelPassing<int, &ProcessChannelPropCAN>),
        numberedChannelRow("CANFD", &readIndexedChannelPassing<int, &ProcessChannelPropCANFD>),
        numberedChannelRow("ARef", &readIndexedChannel<&ProcessChannelPropARef>),
        numberedChannelRow("UART", &readIndexedChannelPassing<int, &ProcessChannelPropUART>),
        NodeHandler::plain("CounterSignalSources", &readWholeElement<&xml_signalsources::process_signalsources>),
    };
  });
}

// Children of "SharedChannelProperties".
const HandlerTable& sharedChannelSectionTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("SourceChannel_A_CONST",
                           &readWholeElement<&xml_const_signalsources::process_const_signalsources>),
        NodeHandler::plain("FGenProperties", &readWholeElement<&xml_const_signalsources::process_fgen_properties>),
    };
  });
}

// Children of the document element.
const HandlerTable& documentSectionTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("AcquisitionProperties", &readWholeElement<&ProcessAcquisitionProp>),
        NodeHandler::plain("BoardFeatures", &readWholeElement<&ProcessBoardFeatures>),
        NodeHandler::general("ChannelProperties", false, &ProcessChannelProp),
        NodeHandler::general("SharedChannelProperties", false, &ProcessSharedChannelProp),
    };
  });
}

bool hasKnownSection(pugi::xml_node root, const HandlerTable& sections) {
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && sections.lookup(child.name()).found) return true;
  }
  return false;
}

}  // namespace

uint32_t ProcessBoardPropertyXML(pugi::xml_node pRoot, Prop::Board* pBd) {
  if (pBd == nullptr) return kDocumentReadNothing;
  const HandlerTable& sections = documentSectionTable();
  // A document without any known section would leave an empty model that
  // looks like a board without properties.
  if (!hasKnownSection(pRoot, sections)) {
    KORVA_LOG(LogOnError, "Board property document of board {} has no readable section (root '{}'): {}",
              pBd->boardIndex(), pRoot.name(), getErrorConstantText(ERR_INTERNAL_ERROR));
    return ERR_INTERNAL_ERROR;
  }
  // Every read starts from no described channels: the digital count of the
  // board features only adds up, and would otherwise grow with each read.
  if (BOARD_PROP* record = documentRecordOf(*pBd)) record->FeatureInfo.Declared = BOARD_DECLARED_COUNTS{};
  return ProcessNode(pRoot, sections, pBd, 0, nullptr);
}

uint32_t ProcessChannelProp(pugi::xml_node pNode, Prop::Board* pBd, int, const char*) {
  korva_trace::NodeBoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessChannelProp", pNode,
                                    static_cast<const void*>(pBd));
  const HandlerTable& channels = channelSectionTable();
  if (pBd == nullptr) return kDocumentReadNothing;
  if (BOARD_PROP* record = documentRecordOf(*pBd)) {
    BOARD_DECLARED_COUNTS& counts = record->FeatureInfo.Declared;
    counts.AI = counts.CNT = counts.Discret = counts.BoardCNT = 0;
    counts.CAN = counts.CANFD = counts.ARef = counts.UART = 0;
  }
  return ProcessNode(pNode, channels, pBd, 0, nullptr);
}

uint32_t ProcessSharedChannelProp(pugi::xml_node pNode, Prop::Board* pBd, int, const char*) {
  korva_trace::NodeBoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessSharedChannelProp", pNode,
                                    static_cast<const void*>(pBd));
  const HandlerTable& shared = sharedChannelSectionTable();
  if (pBd == nullptr) return kDocumentReadNothing;
  return ProcessNode(pNode, shared, pBd, 0, nullptr);
}
