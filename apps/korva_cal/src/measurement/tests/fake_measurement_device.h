// Boards of the measurement's own: each a ring of scans in memory that the
// test (or each availability poll of a started board) fills, answering
// availability, position and release as the device library does, with the
// property strings and scan entries the test gives, and a record of the
// start, stop and release commands.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "measurement_device.h"
#include "vmpxi_api_codes.h"

namespace korva_cal_test {

inline korva_cal::ScanEntry entry(std::int32_t type, std::int32_t index, std::int32_t bitOffset,
                                  std::int32_t bitSize = 32) {
  korva_cal::ScanEntry e;
  e.type = type;
  e.index = index;
  e.bitOffset = bitOffset;
  e.bitSize = bitSize;
  return e;
}

struct FakeBoard {
  static constexpr std::int32_t kScanSize = 8;  // an int32 sample and an int32 counter

  explicit FakeBoard(std::int32_t scans = 1000) {
    ring = std::make_unique<std::vector<std::uint8_t>>(scans * kScanSize);
  }
  std::int32_t scans() const { return static_cast<std::int32_t>(ring->size() / kScanSize); }
  std::int64_t start() const { return reinterpret_cast<std::intptr_t>(ring->data()); }

  // The ring lives on the heap so that a rebuild moves it as the library's does.
  std::unique_ptr<std::vector<std::uint8_t>> ring;
  std::int32_t oldest = 0;   // scan index of the oldest unread scan
  std::int32_t waiting = 0;  // unread scans
  std::int32_t written = 0;  // scans written so far: each scan holds its number
  std::int32_t blockSize = 100;
  bool running = false;
  // Scans each availability poll of a running board adds.
  std::int32_t producedPerPoll = 0;
  std::int64_t polls = 0;  // availability queries answered
  std::string operationMode = "Slave";
  std::vector<korva_cal::ScanEntry> entries;
  std::map<std::string, std::string> channelStrings;  // "AI0 scalevalue" -> text
  std::map<std::string, std::int32_t> channelErrors;  // "AI0 scalevalue" -> code
  std::map<std::string, std::string> boardStrings;    // "AcqProp ResolutionAI" -> text
  std::map<std::uint32_t, std::int32_t> errors;       // command -> code answered once
  std::int32_t startError = 0;                        // answered to every start
  std::int32_t availError = 0;                        // answered to every availability query
};

class FakeDevice : public korva_cal::MeasurementDevice {
 public:
  explicit FakeDevice(int boards = 1, std::int32_t scans = 1000) {
    for (int i = 0; i < boards; ++i) boards_.emplace_back(scans);
  }

  // The geometry its rings were made with.
  bool setUpBlocks(int b, std::int32_t& size, std::int32_t& count) override {
    Board held = board(b);
    size = held->blockSize;
    count = held->scans() / held->blockSize;
    return true;
  }

  // Holds the device's lock while it lives.
  struct Board {
    FakeBoard& operator*() { return board; }
    FakeBoard* operator->() { return &board; }
    std::unique_lock<std::mutex> lock;
    FakeBoard& board;
  };
  Board board(int b) { return Board{std::unique_lock(mutex_), boards_.at(static_cast<std::size_t>(b))}; }

  // Appends n scans to the board's ring, overwriting the oldest when full.
  void produce(int b, std::int32_t n) {
    std::lock_guard guard(mutex_);
    produceLocked(boards_.at(static_cast<std::size_t>(b)), n);
  }
  std::vector<std::string> calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
  }
  // The recorded calls that begin with `prefix`.
  std::vector<std::string> calls(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls())
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }
  void clearCalls() {
    std::lock_guard guard(mutex_);
    calls_.clear();
  }

  std::int32_t boardCount() override {
    std::lock_guard guard(mutex_);
    return static_cast<std::int32_t>(boards_.size());
  }
  std::int32_t getParam_i32(int b, std::uint32_t command, std::int32_t& value) override {
    std::lock_guard guard(mutex_);
    FakeBoard* board = find(b);
    if (!board) return ERR_BOARD_NOT_FOUND;
    if (const std::int32_t e = takeError(*board, command)) return e;
    switch (command) {
      case CMD_BUFFER_AVAIL_NO_SAMPLE:
        if (board->availError) return board->availError;
        ++board->polls;
        if (board->running) produceLocked(*board, board->producedPerPoll);
        value = board->waiting;
        return 0;
      case CMD_BUFFER_BLOCK_SIZE:
        value = board->blockSize;
        return 0;
      case CMD_BUFFER_BLOCK_COUNT:
        value = board->scans() / board->blockSize;
        return 0;
      case CMD_BUFFER_TOTAL_MEM_SIZE:
        value = static_cast<std::int32_t>(board->ring->size());
        return 0;
      case CMD_BUFFER_ONE_SCAN_SIZE:
        value = FakeBoard::kScanSize;
        return 0;
      default:
        return ERR_INVALID_PARAM_ID;
    }
  }
  std::int32_t getParam_i64(int b, std::uint32_t command, std::int64_t& value) override {
    std::lock_guard guard(mutex_);
    FakeBoard* board = find(b);
    if (!board) return ERR_BOARD_NOT_FOUND;
    if (const std::int32_t e = takeError(*board, command)) return e;
    switch (command) {
      case CMD_BUFFER_ACT_SAMPLE_POS:
        value = board->start() + std::int64_t{board->oldest} * FakeBoard::kScanSize;
        return 0;
      case CMD_BUFFER_START_POINTER:
        value = board->start();
        return 0;
      case CMD_BUFFER_END_POINTER:
        value = board->start() + static_cast<std::int64_t>(board->ring->size());
        return 0;
      default:
        return ERR_INVALID_PARAM_ID;
    }
  }
  std::int32_t setParam_i32(int b, std::uint32_t command, std::int32_t value) override {
    std::lock_guard guard(mutex_);
    FakeBoard* board = find(b);
    if (!board) return ERR_BOARD_NOT_FOUND;
    const std::string who = " " + std::to_string(b);
    if (const std::int32_t e = takeError(*board, command)) return e;
    switch (command) {
      case CMD_START_ACQUISITION:
        calls_.push_back("start" + who);
        if (board->startError) return board->startError;
        board->running = true;
        return 0;
      case CMD_STOP_ACQUISITION:
        calls_.push_back("stop" + who);
        board->running = false;
        return 0;
      case CMD_BUFFER_FREE_NO_SAMPLE:
        calls_.push_back("free" + who + " " + std::to_string(value));
        if (value > board->waiting) return ERR_BUFFER_INVALID_FREE_POS;
        board->waiting -= value;
        board->oldest = (board->oldest + value) % board->scans();
        return 0;
      case CMD_UPDATE_PARAM_ACQ_BUFFER: {
        calls_.push_back("buffer" + who);
        if (board->running) return ERR_DAQ_ALREADY_STARTED;
        // A new ring: the old memory is gone, as the library's is.
        board->ring = std::make_unique<std::vector<std::uint8_t>>(board->ring->size());
        board->oldest = board->waiting = 0;
        return 0;
      }
      case CMD_UPDATE_PARAM_ALL:
        calls_.push_back("update" + who);
        return 0;
      default:
        return ERR_INVALID_PARAM_ID;
    }
  }
  std::int32_t getBoardString(int b, const char* target, const char* item, std::string& text) override {
    std::lock_guard guard(mutex_);
    FakeBoard* board = find(b);
    if (!board) return ERR_BOARD_NOT_FOUND;
    const std::string key = std::string(target ? target : "") + " " + item;
    if (key == "AcqProp OperationMode") {
      text = board->operationMode;
      return 0;
    }
    const auto found = board->boardStrings.find(key);
    if (found == board->boardStrings.end()) return ERR_COMMAND_INVALID;
    text = found->second;
    return 0;
  }
  std::int32_t getChannelString(int b, const char* kind, int channel, const char* item, std::string& text) override {
    std::lock_guard guard(mutex_);
    FakeBoard* board = find(b);
    if (!board) return ERR_BOARD_NOT_FOUND;
    const std::string key = kind + std::to_string(channel) + " " + item;
    calls_.push_back("channel " + key);
    if (const auto e = board->channelErrors.find(key); e != board->channelErrors.end()) return e->second;
    const auto found = board->channelStrings.find(key);
    if (found == board->channelStrings.end()) return ERR_COMMAND_INVALID;
    text = found->second;
    return 0;
  }
  std::vector<korva_cal::ScanEntry> readScanDescriptor(int b) override {
    std::lock_guard guard(mutex_);
    FakeBoard* board = find(b);
    return board ? board->entries : std::vector<korva_cal::ScanEntry>{};
  }
  std::string errorText(std::int32_t code) override { return "E" + std::to_string(code); }
  int readCANNg(int, BOARD_CAN_FD_FRAME_NG*, std::int32_t, std::int32_t& count) override {
    count = 0;
    return 0;
  }

 private:
  FakeBoard* find(int b) {
    return b >= 0 && static_cast<std::size_t>(b) < boards_.size() ? &boards_[static_cast<std::size_t>(b)] : nullptr;
  }
  static std::int32_t takeError(FakeBoard& board, std::uint32_t command) {
    const auto found = board.errors.find(command);
    if (found == board.errors.end()) return 0;
    const std::int32_t code = found->second;
    board.errors.erase(found);
    return code;
  }
  static void produceLocked(FakeBoard& board, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t slot = (board.oldest + board.waiting) % board.scans();
      const std::int32_t sample = board.written++;
      std::memcpy(board.ring->data() + std::size_t(slot) * FakeBoard::kScanSize, &sample, sizeof sample);
      std::memcpy(board.ring->data() + std::size_t(slot) * FakeBoard::kScanSize + 4, &sample, sizeof sample);
      if (board.waiting < board.scans())
        ++board.waiting;
      else
        board.oldest = (board.oldest + 1) % board.scans();
    }
  }

  mutable std::mutex mutex_;  // guards boards_ and calls_
  std::vector<FakeBoard> boards_;
  std::vector<std::string> calls_;
};

}  // namespace korva_cal_test
