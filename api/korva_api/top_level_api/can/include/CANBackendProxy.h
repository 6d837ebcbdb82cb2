// The CAN entry point every board object is made with. It holds the CAN
// back end the board's back-end set made for it (and the same object's
// simulation side) and forwards every operation to it unchanged. Without
// a back end it answers as IfBoardCanProxy does: nothing open or started,
// 774 for what needs a back end, no simulated frames.
#pragma once
#include <cstdint>
#include <memory>

#include "BoardCanProxy.h"

namespace can {

class CANBackendProxy final : public IfBoardCanProxy {
 public:
  void attachBackends(std::shared_ptr<IfCANBackend> backend,
                      std::shared_ptr<IfCANDataSimulationBackend> simulation) override;
  void setFrameDmaChannel(std::uint32_t channel) override { setDeviceIndex(static_cast<int>(channel)); }
  void releaseBackend() override;

  int setAsyncPollingTime(int periodMs) override;
  bool supportsBusFaultReport() const override { return isBusFaultSupported(); }
  void notifyAcquisitionStartStop() override { resetTimeStamps(); }
  std::optional<std::uint32_t> getAchievableBaudRate(std::uint32_t rate, int phase, int channel) override;
  int setChannelPropertyCAN(int channel, const BOARD_CAN_PARAM& param) override;

  void releaseRxBuffer() override;
  void allocateRxBuffer(std::uint32_t frameCount) override;
  bool isRxBufferAllocated() const override;
  void resetTimeStamps() override;
  void captureAcquisitionStartTime() override;
  // No back end wants the start time.
  bool wantsAcquisitionStartTime() const override { return false; }
  void setDeviceIndex(int index) override;
  bool isChannelStarted(int channel) const override;
  bool isChannelUsed(int channel) const override;
  bool isLoopbackEnabled(int channel) const override;
  int setNumberOfChannels(int count) override;
  bool isStarted() const override;
  bool isOpen() const override;
  std::shared_ptr<std::uint32_t> calcAchievableBaudRate(std::uint32_t baud, int phase, int channel) override;
  std::vector<CanBitTiming> calcBitTimings(int phase, std::uint32_t baud, float spFrom, float spTo, float spStep,
                                           int channel) override;
  int setChannelProperty(int channel, const BOARD_CAN_FD_PARAM& param) override;
  int setChannelProperty(int channel, const BOARD_CAN_PARAM& param) override;
  int open() override;
  int close() override;
  int startChannel(int channel) override;
  int stopChannel(int channel) override;
  int freeFrames(std::uint32_t count) override;
  int readFrames(BOARD_CAN_FRAME* frames, std::uint32_t max, int* count) override;
  int readRawFrames(void** first, int* count) override;
  int writeFrames(const BOARD_CAN_FRAME* frames, std::uint32_t count, int* written) override;
  int readFramesEx(BOARD_CAN_FD_FRAME* frames, std::uint32_t max, int* count) override;
  int readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) override;
  int readRawFramesEx(CanFdRawFrame* frames, std::uint32_t max, int* count) override;
  int writeFramesEx(const BOARD_CAN_FD_FRAME* frames, std::uint32_t count, int* written) override;
  int getErrorCounter(int channel, int* value) override;
  int setPollingTime(std::uint32_t milliseconds) override;
  int postUpdateChore(int channel) override;
  double getClockFrequency(int channel) const override;
  bool isBusFaultSupported() const override;
  bool isBusFault(int channel) const override;
  int getTransceiverInfo(int channel, std::string& text) override;
  int getBitTimingCandidates(int phase, int channel, std::vector<CanBitTiming>& timings) override;
  int setBitTimingCandidates(int phase, int channel, const std::vector<CanBitTiming>& timings) override;
  CanBitTiming defaultBitTiming() const override;
  CanBitTiming defaultBitTimingHigh() const override;

  std::size_t rawFrameSize() const override;
  bool encodeSimFrame(int port, double time, const SimulatedCanFrame& frame, void* raw) override;
  void clearSimFrames() override;
  bool hasSimFrames() const override;
  bool popSimFrame(double time, void* raw) override;
  void pushSimFrame(const void* record) override;
  CanFrameTime simFrameTime(const void* raw) const override;

 private:
  // Both views of one back-end object (one owner count).
  std::shared_ptr<IfCANBackend> backend_;
  std::shared_ptr<IfCANDataSimulationBackend> simulation_;
};

}  // namespace can
