// The measurement details reader.
#include "calibration_functions.h"

#include <charconv>

#include "meas_details.h"
#include "measurement_device.h"
#include "vmpxi_api_codes.h"

namespace korva_cal {

std::int32_t toInt(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes a minus but no plus; a plus before a minus is no number.
  if (first != last && *first == '+') {
    ++first;
    if (first == last || *first == '-') return 0;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return 0;
  return value;
}

CalibrationFunctions::CalibrationFunctions(std::shared_ptr<MeasurementDevice> access,
                                           std::shared_ptr<MeasDetails> details, std::shared_ptr<MeasResults> results)
    : access_(std::move(access)), details_(std::move(details)), results_(std::move(results)) {}

std::int32_t CalibrationFunctions::readMeasDetails(int board) {
  std::string resolution;
  if (access_->getBoardString(board, "AcqProp", "ResolutionAI", resolution) > 0) {
    details_->sampleBytes = 4;
  } else {
    switch (toInt(resolution)) {
      case 16:
        details_->sampleBytes = 2;
        break;
      case 24:
        details_->sampleBytes = 3;
        break;
      case 32:
        details_->sampleBytes = 4;
        break;
      default:
        break;
    }
  }
  std::int32_t result = access_->setParam_i32(board, CMD_UPDATE_PARAM_ALL, 0);
  if (result > 0) return result;
  result = readBufferGeometry(board);
  if (result > 0) return result;

  std::string properties;
  result = access_->getBoardString(board, nullptr, "BoardProperties", properties);
  details_->boardProperties.reset();
  // A document that does not parse leaves the properties empty: the job
  // set-up then finds no digital groups and no CAN channels.
  if (!details_->boardProperties.load_string(properties.c_str())) details_->boardProperties.reset();
  return result;
}

std::int32_t CalibrationFunctions::readBlockGeometry(int board, std::int32_t& size, std::int32_t& count) {
  size = 0;
  count = 0;
  std::int32_t result = access_->getParam_i32(board, CMD_BUFFER_BLOCK_SIZE, size);
  if (result <= 0) result = access_->getParam_i32(board, CMD_BUFFER_BLOCK_COUNT, count);
  // A board whose ring the library has not made yet (no used channel was
  // updated) answers no geometry: the server's own set-up of it holds.
  if (result > 0 && !access_->setUpBlocks(board, size, count)) return result;
  return 0;
}

std::int32_t CalibrationFunctions::readBufferGeometry(int board) {
  std::int32_t result = 0;
  const auto read32 = [&](std::uint32_t command, std::int32_t& field) {
    std::int32_t value = 0;
    result = access_->getParam_i32(board, command, value);
    if (result <= 0) field = value;
    return result <= 0;
  };
  const auto read64 = [&](std::uint32_t command, std::int64_t& field) {
    std::int64_t value = 0;
    result = access_->getParam_i64(board, command, value);
    if (result <= 0) field = value;
    return result <= 0;
  };
  MeasDetails& d = *details_;
  if (read32(CMD_BUFFER_BLOCK_SIZE, d.blockSize) && read32(CMD_BUFFER_BLOCK_COUNT, d.blockCount) &&
      read64(CMD_BUFFER_START_POINTER, d.startPointer) && read64(CMD_BUFFER_END_POINTER, d.endPointer) &&
      read32(CMD_BUFFER_TOTAL_MEM_SIZE, d.totalMemSize))
    read32(CMD_BUFFER_ONE_SCAN_SIZE, d.scanSize);
  d.ringBoard = result <= 0 ? board : -1;
  return result;
}

}  // namespace korva_cal
