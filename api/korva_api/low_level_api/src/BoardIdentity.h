// The identity part of a board object: its index and names, the record it
// is bound to and the register access through that record, the FPGA type,
// the init functions and the simulation record. The board object
// (KorvaBoard.h) is made of this part and its siblings; a caller that needs
// only the identity reaches it through the board manager's
// `part<BoardIdentity>(board)` and includes this header alone.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "BoardSimulationInfo.h"

enum class FpgaType { Legacy = 0, Avalon = 1, Lattice_1 = 2 };

struct InitSequenceEntry {
  std::string name;
  std::int32_t board = 0;
  std::function<int(int board)> function;  // empty when the name is unknown
};

class BoardIdentity {
 public:
  BoardIdentity(const BoardIdentity&) = delete;
  BoardIdentity& operator=(const BoardIdentity&) = delete;

  std::int32_t getBoardId() const { return m_board_id; }
  std::string getDisplayName() const { return displayName_; }
  std::string getInternalName() const { return internalName_; }
  void setNames(std::string displayName, std::string internalName);
  std::int32_t getArchetype() const { return archetype_; }
  void setArchetype(std::int32_t archetype) { archetype_ = archetype; }
  FpgaType getFpgaType() const { return fpgaType_; }
  void setFpgaType(FpgaType type) { fpgaType_ = type; }
  bool isInitDone() const { return lowLevelInitDone_; }
  void setInitDone(bool done) { lowLevelInitDone_ = done; }
  // "12345678" on simulated boards.
  std::string getSerialNumber() const;
  void setSerialNumber(std::string text) { serialNumber_ = std::move(text); }
  std::string getBaseFirmwareVersionText() const;
  std::string getMCUFirmwareVersionText() const;

  // Record views.
  BOARD_PROP* getRawBoard() const { return rawBoard_; }
  plat::HANDLE getDeviceHandle() const { return rawBoard_ ? rawBoard_->hDevice : nullptr; }
  std::uint32_t getBaseModel() const { return rawBoard_ ? rawBoard_->TypeInfo.BaseModel : 0; }
  std::uint32_t getFeatureSet() const { return rawBoard_ ? rawBoard_->TypeInfo.FeatureSet : 0; }
  void setFeatureSet(std::uint32_t featureSet);
  bool isBoardOpen() const {
    return rawBoard_ && std::atomic_ref<bool>(rawBoard_->Opened).load(std::memory_order_acquire);
  }
  // The read loop's polls read the running flag without the API lock while
  // a start or stop under it changes it: both through atomic accesses of
  // the record's plain flag (plain moves on x86).
  bool isAcqRunning() const {
    return rawBoard_ && std::atomic_ref<bool>(rawBoard_->AcqRunning).load(std::memory_order_acquire);
  }
  void setAcqRunning(bool running);
  std::uint32_t getChannelCountWord(int selector) const;
  // 0 on success, 775 (read) or 776 (write) otherwise.
  int readRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t& value) const;
  int writeRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) const;
  // The acquisition register fields of the record.
  bool isInExternalClockMode() const;
  bool hasStartSourceF0F1() const;
  bool hasStartSource17() const;
  bool hasStopSourceF0F1() const;
  bool hasStopSource17() const;

  // Initialisation.
  // Runs `init` once per board; a run that ends in an error is repeated at
  // the next call. Throws std::bad_function_call for an empty callable.
  int initOnce(const std::function<int()>& init);
  // The init functions in order, results merged; an entry without function
  // throws std::bad_function_call after the entries before it have run.
  int runInitSequence();
  std::vector<InitSequenceEntry>& initSequence() { return initSequence_; }

  // The state code: the result of the last property processing, or 310006
  // after a critical hardware test.
  std::int32_t getHWTestResult() const { return hwTestState_; }
  void setHWTestResult(std::int32_t state) { hwTestState_ = state; }

  BoardSimulationInfo* getSimulationInfo() { return &simulationInfo_; }

 protected:
  BoardIdentity() = default;
  ~BoardIdentity() = default;

  std::int32_t m_board_id = 0;
  bool lowLevelInitDone_ = false;
  std::string displayName_;
  std::string internalName_;
  std::int32_t archetype_ = 0;
  FpgaType fpgaType_ = FpgaType::Legacy;
  std::string serialNumber_;
  BOARD_PROP* rawBoard_ = nullptr;
  std::int32_t hwTestState_ = 0;
  BoardSimulationInfo simulationInfo_;  // kept across the board's clear
  std::vector<InitSequenceEntry> initSequence_;
};
