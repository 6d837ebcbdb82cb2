// The node facade: targets, forwarding and the log of failed channel reads.
#include "korvanet_api/client_node_wrapper.h"

#include "korvanet_api/korvanet_codes.h"
#include "korvanet_api/korvanet_logger.h"

namespace korvanet_api {
namespace {

// The warning a read may give that is no news: it is not logged.
constexpr std::int32_t kQuietWarning = -200001;

// "<prefix><number>" and, with a sub-target, "/<subTarget>"; the number as
// an unsigned decimal.
std::string numberedTarget(const char* prefix, std::int32_t number, const std::string& subTarget) {
  std::string target = prefix + std::to_string(static_cast<std::uint32_t>(number));
  if (!subTarget.empty()) target += "/" + subTarget;
  return target;
}

std::string boardTarget(std::int32_t board, const std::string& subTarget) {
  return numberedTarget("BoardID", board, subTarget);
}

// The failures after which a remote node may have lost its connection.
bool mayBeConnectionLoss(std::int32_t result) {
  return result == kNotConnected || result == kRequestFailed || result == kRefused;
}

}  // namespace

std::shared_ptr<KORVANetClientNodeWrapper> KORVANetClientNodeWrapper::create(
    std::shared_ptr<KORVANetIfClientNode> node) {
  return std::make_shared<KORVANetClientNodeWrapper>(std::move(node));
}

KORVANetClientNodeWrapper::KORVANetClientNodeWrapper(std::shared_ptr<KORVANetIfClientNode> node)
    : node_(std::move(node)), hasNode_(node_ != nullptr) {}

KORVANetIfClientNode* KORVANetClientNodeWrapper::node(const char* method) {
  if (hasNode_.load()) return node_.get();
  UNI_LOG(KORVANET, fatal) << "korvanet_api::KORVANetClientNodeWrapper::" << method;
  return nullptr;
}

std::int32_t KORVANetClientNodeWrapper::getBoardString(std::int32_t board, const std::string& subTarget,
                                                       const std::string& item, std::string& text) {
  KORVANetIfClientNode* n = node("getBoardString");
  if (!n) return kNotConnected;
  text.clear();
  return n->getParamStruct_Str(boardTarget(board, subTarget), item, text);
}

std::int32_t KORVANetClientNodeWrapper::setBoardString(std::int32_t board, const std::string& subTarget,
                                                       const std::string& item, const std::string& value) {
  KORVANetIfClientNode* n = node("setBoardString");
  if (!n) return kNotConnected;
  if (static_cast<std::uint32_t>(board) >= static_cast<std::uint32_t>(n->getNrBoards())) return kRequestFailed;
  return n->setParamStruct_Str(boardTarget(board, subTarget), item, value);
}

std::int32_t KORVANetClientNodeWrapper::getChannelString(std::int32_t board, const std::string& kind,
                                                         std::int32_t channel, const std::string& item,
                                                         std::string& text) {
  KORVANetIfClientNode* n = node("getChannelString");
  if (!n) return kNotConnected;
  const std::string target = boardTarget(board, kind) + std::to_string(static_cast<std::uint32_t>(channel));
  const std::int32_t result = n->getParamStruct_Str(target, item, text);
  if (mayBeConnectionLoss(result) && !n->isConnectionUsable()) {
    n->connectionLost();
    hasNode_.store(false);
  }
  if (result > 0) {
    UNI_LOG(KORVANET, fatal) << "API Error #" << result << " " << n->getErrorText(result);
    UNI_LOG(KORVANET, error) << "getParamStruct_Str(" << target << ", " << item << ") failed with code " << result
                             << ".";
  } else if (result < 0 && result != kQuietWarning) {
    UNI_LOG(KORVANET, warning) << "API Warning #" << result << " " << n->getErrorText(result);
  }
  return result;
}

std::int32_t KORVANetClientNodeWrapper::getEnclosureString(std::int32_t enclosure, const std::string& subTarget,
                                                           const std::string& item, std::string& text) {
  KORVANetIfClientNode* n = node("getEnclosureString");
  if (!n) return kNotConnected;
  text.clear();
  return n->getParamStruct_Str(numberedTarget("EnclosureId", enclosure, subTarget), item, text);
}

std::int32_t KORVANetClientNodeWrapper::getParamStruct_Str(const std::string& target, const std::string& item,
                                                           std::string& text) {
  KORVANetIfClientNode* n = node("getParamStruct_Str");
  return n ? n->getParamStruct_Str(target, item, text) : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::setParamStruct_Str(const std::string& target, const std::string& item,
                                                           const std::string& value) {
  KORVANetIfClientNode* n = node("setParamStruct_Str");
  return n ? n->setParamStruct_Str(target, item, value) : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::getParamXML_Str(const std::string& target, const std::string& item,
                                                        std::string& text) {
  KORVANetIfClientNode* n = node("getParamXML_Str");
  return n ? n->getParamXML_Str(target, item, text) : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::setParamXML_Str(const std::string& target, const std::string& item,
                                                        const std::string& value) {
  KORVANetIfClientNode* n = node("setParamXML_Str");
  return n ? n->setParamXML_Str(target, item, value) : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::getParam_i32(std::int32_t board, std::int32_t command, std::int32_t& value) {
  KORVANetIfClientNode* n = node("getParam_i32");
  return n ? n->getParam_i32(board, command, value) : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::setParam_i32(std::int32_t board, std::int32_t command, std::int32_t value) {
  KORVANetIfClientNode* n = node("setParam_i32");
  return n ? n->setParam_i32(board, command, value) : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::getNrBoards() {
  KORVANetIfClientNode* n = node("getNrBoards");
  return n ? n->getNrBoards() : 0;
}

std::int32_t KORVANetClientNodeWrapper::restartServerSL() {
  KORVANetIfClientNode* n = node("restartServerSL");
  return n ? n->restartServerSL() : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::restartSystemSL() {
  KORVANetIfClientNode* n = node("restartSystemSL");
  return n ? n->restartSystemSL() : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::getDateTimeSL(std::string& dateTime) {
  KORVANetIfClientNode* n = node("getDateTimeSL");
  return n ? n->getDateTimeSL(dateTime) : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::setDateTimeSL(const std::string& dateTime) {
  KORVANetIfClientNode* n = node("setDateTimeSL");
  return n ? n->setDateTimeSL(dateTime) : kNotConnected;
}

std::int32_t KORVANetClientNodeWrapper::setIPConfigSL(std::int32_t mode, const std::string& address,
                                                      const std::string& netmask) {
  KORVANetIfClientNode* n = node("setIPConfigSL");
  return n ? n->setIPConfigSL(mode, address, netmask) : kNotConnected;
}

}  // namespace korvanet_api
