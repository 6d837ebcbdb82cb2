// The reader of the measured board's measurement details: its sample width,
// its ring geometry and its property document, refreshed from the device
// library after the board has been configured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace korva_cal {

class MeasurementDevice;
class MeasResults;
struct MeasDetails;

// The whole text as a decimal integer with an optional sign; 0 when it is
// empty, holds any other character (a blank too) or does not fit.
std::int32_t toInt(const std::string& text);

class CalibrationFunctions {
 public:
  CalibrationFunctions(std::shared_ptr<MeasurementDevice> access, std::shared_ptr<MeasDetails> details,
                       std::shared_ptr<MeasResults> results);

  // The result of the last library call made: 0 or a warning when all went
  // through, the first positive code otherwise (the fields not yet read
  // keep their values).
  std::int32_t readMeasDetails(int board);
  // The six ring reads alone: the ring moves whenever the library rebuilds
  // the board's buffer, so a start reads them again after its buffer update.
  std::int32_t readBufferGeometry(int board);
  // The board's block size and count alone, which bound the averaging and
  // the filter where no ring of that board was read: the library's, or
  // where it has made no ring yet, those the server set the board up with.
  // The details are left as they are: they describe the measured board.
  std::int32_t readBlockGeometry(int board, std::int32_t& size, std::int32_t& count);

 private:
  std::shared_ptr<MeasurementDevice> access_;
  std::shared_ptr<MeasDetails> details_;
  std::shared_ptr<MeasResults> results_;
};

}  // namespace korva_cal
