// The system model's life: construction, the node it works on, the saves
// of the configuration documents and the roots it hands out.
#include "exq/system_model.h"

#include "exq/enclosure_option_mgr.h"
#include "exq/korva_cfg_handler.h"
#include "exq/korva_node.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/main_logger.h"
#include "exq_logger.h"
#include "korvanet_api/client_node.h"
#include "korvanet_api/local_client_node.h"
#include "vmpxi_api_codes.h"

namespace exq {
namespace {

std::shared_ptr<RootItem> makeRoot(const char* name, std::int32_t branch, const SystemReportRow& header) {
  auto root = std::make_shared<RootItem>(item_type::kRoot);
  root->setName(name);
  root->setBranch(branch);
  root->getReportRows().assign(1, header);
  return root;
}

}  // namespace

SystemModel::SystemModel(bool extendedFeatures)
    : configHandler_(std::make_shared<KorvaCfgHandler>()), extendedFeatures_(extendedFeatures) {
  localNode_ = std::make_shared<korvanet_api::KORVANetLocalClientNode>(0, 0);
  localLayer_ = KorvaNodeUtilWrapper::create();
  currentLayer_ = KorvaNodeUtilWrapper::create();
  enclosureOptions_ = std::make_shared<VxEnclosureOptionMgr>();
  loggerSettings_ = std::make_unique<LoggerSettings>();
  SystemReportRow header;
  formatSystemReport(header);
  localRoot_ = makeRoot("Local System", BRANCH_SYSTEM, header);
  demoRoot_ = makeRoot("Demo System", BRANCH_SIMULATION, header);
  remoteRoot_ = makeRoot("Remote System", BRANCH_REMOTE, header);
}

SystemModel::~SystemModel() {
  if (localNode_) {
    if (boardsOpened_) localNode_->setParam_i32(0, CMD_CLOSE_BOARD_ALL, 0);
    localNode_->deInitDriver();
  }
  loggerSettings_.reset();
  modelPickers_.clear();
}

std::int32_t SystemModel::selectNode(std::shared_ptr<korvanet_api::KORVANetClientNode> node, const KORVANode* options,
                                     std::int32_t mode) {
  currentRemoteNode_.reset();
  if (mode == 0) {
    currentLayer_->attachNode(localNode_);
    currentLayer_->setAttached(true);
    return 0;
  }
  if (mode != 1 || !node) return 0;
  currentRemoteNode_ = node;
  currentLayer_->attachNode(node);
  currentLayer_->setAttached(false);
  nodeAddress_ = node->getIpAddress();
  nodeNetmask_ = node->getNetMask();
  nodeIpMode_ = node->isDhcp() ? "DHCP" : "Static";
  nodeIpVersion_ = "IPv4";
  if (options && options->occupied) return 0;
  const std::int32_t result = node->connect();
  if (result != 0) return result;
  node->setInUse();
  currentLayer_->setAttached(true);
  return 0;
}

std::int32_t SystemModel::clearRemoteSystem() {
  remoteRoot_->reset();
  return 0;
}

std::int32_t SystemModel::getEnclosureProperties(std::string& text) {
  return currentLayer_->getEnclosureProperties(0, text);
}

std::int32_t SystemModel::getVersionList(std::vector<SystemVersionEntry>& list) const {
  list.insert(list.end(), systemVersions_.begin(), systemVersions_.end());
  return 0;
}

std::int32_t SystemModel::saveApiConfiguration(const std::string& fileName) {
  const std::string path = fileName.empty() ? configurationPath_ : fileName;
  if (path.empty()) {
    configHandler_->refuse("there is no configuration file to write: " +
                           (startFailure_.empty() ? std::string("the device library has not started") : startFailure_));
    UNI_LOG(EXQ, error) << "saveApiConfiguration: " << configHandler_->problem();
    return model_result::kSaveFailed;
  }
  configHandler_->setLoggerConfig(loggerSettings_.get());
  if (!configHandler_->storeSimulatedSystem(demoRoot_)) {
    UNI_LOG(EXQ, error) << "saveApiConfiguration: '" << path << "' not written: " << configHandler_->problem();
    return model_result::kSaveFailed;
  }
  BOOST_LOG_SEV(mainChannelLogger(), UniLogSeverityLevel::info) << "SaveConfig '" << path << "'";
  // The user's changes stay marked until they are on disk.
  if (!configHandler_->saveConfiguration(path)) {
    UNI_LOG(EXQ, error) << "saveApiConfiguration: '" << path << "' could not be written";
    return model_result::kSaveFailed;
  }
  demoModified_ = false;
  return 0;
}

namespace {

std::int32_t saveBranch(KorvaCfgHandler& handler, const SystemTreeItemPtr& root, const std::string& fileName) {
  if (fileName.empty()) return 0;
  if (!handler.storeSimulatedSystem(root)) {
    UNI_LOG(EXQ, error) << "The simulated system was not written to '" << fileName << "': " << handler.problem();
    return model_result::kSaveFailed;
  }
  if (handler.saveSimulationConfig(fileName, nullptr)) return 0;
  UNI_LOG(EXQ, error) << "The simulated system could not be written to '" << fileName << "'";
  return model_result::kSaveFailed;
}

}  // namespace

std::int32_t SystemModel::saveDemoConfiguration(const std::string& fileName) {
  return saveBranch(*configHandler_, demoRoot_, fileName);
}

std::int32_t SystemModel::saveSystemConfiguration(const std::string& fileName) {
  return saveBranch(*configHandler_, getSelectedRootItem(), fileName);
}

SystemTreeItemPtr SystemModel::getRootItem(std::int32_t branch) const {
  switch (branch) {
    case BRANCH_SYSTEM:
      return localRoot_;
    case BRANCH_SIMULATION:
      return demoRoot_;
    case BRANCH_REMOTE:
      return remoteRoot_;
    default:
      return nullptr;
  }
}

std::int32_t& SystemModel::boardCountOf(std::int32_t branch) {
  switch (branch) {
    case BRANCH_SIMULATION:
      return demoBoardCount_;
    case BRANCH_REMOTE:
      return remoteBoardCount_;
    default:
      return localBoardCount_;
  }
}

std::int32_t SystemModel::getBoardCount(std::int32_t branch) const {
  switch (branch) {
    case BRANCH_SYSTEM:
      return localBoardCount_;
    case BRANCH_SIMULATION:
      return demoBoardCount_;
    case BRANCH_REMOTE:
      return remoteBoardCount_;
    default:
      return 0;
  }
}

}  // namespace exq
