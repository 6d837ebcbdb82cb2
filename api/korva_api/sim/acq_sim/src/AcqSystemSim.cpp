#include "acq_sim/AcqSystemSim.h"

#include "acq_sim/GeneratorParameters.h"

namespace acq_sim {

namespace {

struct PolicyValue {
  const char* name;
  std::int32_t value;
};

struct PolicyKey {
  const char* key;
  PolicyValue values[3];
};

const PolicyKey kPolicies[] = {
    {"SET_SAMPLE_FREE_POLICY", {{"FREE_SAMPLES_AUTO", 0}, {"FREE_SAMPLES_MANUALLY", 1}, {nullptr, 0}}},
    {"SET_OVERFLOW_ERROR_POLICY", {{"OVERFLOW_ERROR_CHECK", 0}, {"OVERFLOW_ERROR_IGNORE", 1}, {nullptr, 0}}},
    {"SET_SAMPLE_GENERATION_BUFFER_POLICY",
     {{"GENERATE_UNTIL_BUFFER_END", 0}, {"GENERATE_WITH_TURN_AROUND", 1}, {nullptr, 0}}},
    {"SET_SAMPLE_GENERATION_METHOD", {{"SAMPLE_GEN_AUTO", 0}, {"SAMPLE_GEN_PREINIT", 1}, {"SAMPLE_GEN_DURING_ACQ", 2}}},
};

}  // namespace

AcqSystemSim::AcqSystemSim() : AcqSystemSim(systemPerformanceCounter()) {}

AcqSystemSim::AcqSystemSim(std::shared_ptr<const IfPerformanceCounter> counter)
    : counter_(counter ? std::move(counter) : systemPerformanceCounter()) {}

AcqSystemSim::~AcqSystemSim() { clear(); }

void AcqSystemSim::setBoardCount(std::uint32_t n) {
  boardCount_ = n;
  boards_.assign(n, nullptr);
  for (std::uint32_t i = 0; i < n; ++i) {
    boards_[i] = std::make_shared<AcqBoardSim>();
    boards_[i]->init(this, static_cast<std::int32_t>(i));
  }
}

void AcqSystemSim::clear() {
  boardCount_ = 0;
  boards_.clear();
}

bool AcqSystemSim::isPolicyKey(const std::string& key) {
  for (const PolicyKey& policy : kPolicies) {
    if (keyEquals(key, policy.key)) return true;
  }
  return false;
}

void AcqSystemSim::setPolicy(const std::string& key, const std::string& value) {
  for (std::size_t k = 0; k < std::size(kPolicies); ++k) {
    if (!keyEquals(key, kPolicies[k].key)) continue;
    for (const PolicyValue& known : kPolicies[k].values) {
      if (known.name == nullptr || value != known.name) continue;
      switch (k) {
        case 0:
          freePolicy_.store(static_cast<FreePolicy>(known.value));
          break;
        case 1:
          overflowPolicy_.store(static_cast<OverflowPolicy>(known.value));
          break;
        case 2:
          bufferPolicy_.store(static_cast<BufferPolicy>(known.value));
          break;
        default:
          generationMethod_.store(static_cast<GenerationMethod>(known.value));
          break;
      }
      return;
    }
    return;
  }
}

AcqSystemSim::BoardPtr AcqSystemSim::getBoard(std::uint32_t board) const {
  return board < boardCount_ && board < boards_.size() ? boards_[board] : nullptr;
}

AcqBoardSim* AcqSystemSim::boardAt(std::uint32_t board) const {
  return board < boardCount_ && board < boards_.size() ? boards_[board].get() : nullptr;
}

SampleDataGeneratorPtr AcqSystemSim::makeChannelGenerator(std::uint32_t board, std::uint32_t channelType,
                                                          std::uint32_t channelIndex, const std::string& generatorName,
                                                          const GeneratorParameters& parameters) {
  BoardPtr target = getBoard(board);
  if (!target || !target->hasScanDescriptor()) return {};
  return target->addChannelGenerator(registry_, channelType, channelIndex, generatorName, parameters);
}

bool AcqSystemSim::removeChannelGenerators(std::uint32_t board, std::uint32_t channelIndex, std::uint32_t channelType) {
  BoardPtr target = getBoard(board);
  return target && target->removeChannelGenerators(channelType, channelIndex);
}

bool AcqSystemSim::hasChannelGenerator(std::uint32_t board, std::uint32_t channelIndex,
                                       std::uint32_t channelType) const {
  BoardPtr target = getBoard(board);
  return target && target->hasChannelGenerator(channelType, channelIndex);
}

void AcqSystemSim::clearChannelGenerators(std::uint32_t board) {
  if (BoardPtr target = getBoard(board)) target->clearChannelGenerators();
}

bool AcqSystemSim::setScanDescriptor(std::uint32_t board, const acq_common::IfScanDescriptor* descriptor) {
  BoardPtr target = getBoard(board);
  return target && target->setScanDescriptor(descriptor);
}

bool AcqSystemSim::attachBuffer(std::uint32_t board, bool checkOnly, MeasurementBuffer* ring) {
  BoardPtr target = getBoard(board);
  return target && target->attachBuffer(checkOnly, ring);
}

bool AcqSystemSim::setUpRings(std::uint32_t board, const std::function<bool()>& setUp) {
  BoardPtr target = getBoard(board);
  return target ? target->setUpRings(setUp) : setUp();
}

void AcqSystemSim::setSampleRate(std::uint32_t board, std::uint32_t rate) {
  if (BoardPtr target = getBoard(board)) target->setSampleRate(rate);
}

void AcqSystemSim::setSyncRole(std::uint32_t board, std::int32_t role) {
  BoardPtr target = getBoard(board);
  if (!target) return;
  target->setSyncRole(role);
  if (role == kSyncMaster) masterIndex_ = board;
}

bool AcqSystemSim::prepare(std::uint32_t board) {
  if (BoardPtr target = getBoard(board)) target->prepare();
  return true;
}

bool AcqSystemSim::start(std::uint32_t board) {
  if (BoardPtr target = getBoard(board)) target->start();
  return true;
}

bool AcqSystemSim::stop(std::uint32_t board) {
  if (BoardPtr target = getBoard(board)) target->stop();
  return true;
}

bool AcqSystemSim::availableScans(std::uint32_t board, std::uint32_t& scans) {
  AcqBoardSim* target = boardAt(board);
  return target && target->availableScans(scans);
}

bool AcqSystemSim::quietScans(std::uint32_t board, std::uint32_t& scans) const noexcept {
  AcqBoardSim* target = boardAt(board);
  return target && target->quietScans(scans);
}

bool AcqSystemSim::quietReadPointer(std::uint32_t board, std::uint8_t*& position) const noexcept {
  AcqBoardSim* target = boardAt(board);
  return target && target->quietReadPointer(position);
}

bool AcqSystemSim::freeScans(std::uint32_t board, std::uint32_t scans) {
  AcqBoardSim* target = boardAt(board);
  return target && target->freeScans(scans);
}

bool AcqSystemSim::elapsedScans(std::uint32_t board, std::uint32_t& scans) {
  BoardPtr target = getBoard(board);
  return target && target->elapsedScans(scans);
}

std::uint64_t AcqSystemSim::scansSinceStart(std::uint32_t board) const {
  BoardPtr target = getBoard(board);
  return target ? target->scansSinceStart() : 0;
}

ElapsedTime AcqSystemSim::elapsedTime(std::uint32_t board) const {
  BoardPtr target = getBoard(board);
  return target ? target->elapsedTime() : ElapsedTime{};
}

std::int32_t AcqSystemSim::overflowState(std::uint32_t board) const {
  BoardPtr target = getBoard(board);
  return target ? target->overflow() : kNoSuchBoard;
}

bool AcqSystemSim::readPointer(std::uint32_t board, std::uint8_t*& position) const {
  AcqBoardSim* target = boardAt(board);
  return target && target->readPointer(position);
}

bool AcqSystemSim::startSynchronized(const std::vector<std::uint32_t>& followers) {
  BoardPtr master = getBoard(masterIndex_);
  if (!master) return true;
  master->start();
  for (const std::uint32_t index : followers) {
    BoardPtr follower = index != masterIndex_ ? getBoard(index) : nullptr;
    if (follower) follower->followMaster(*master);
  }
  return true;
}

bool AcqSystemSim::stopAll(std::uint32_t master) {
  BoardPtr leader = getBoard(master);
  if (!leader) return true;
  for (const BoardPtr& board : boards_) {
    if (board == leader || board->follows(*leader)) board->stop();
  }
  return true;
}

}  // namespace acq_sim
