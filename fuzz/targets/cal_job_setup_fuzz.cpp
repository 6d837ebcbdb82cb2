// Fuzzes the calibration server's measurement set-up on what the device
// library answers for a board: the input's first line is the board's
// "ResolutionAI" text, the rest its "BoardProperties" document. The set-up
// reads both, then builds the jobs of a scan with analog, counter and
// digital entries. Every input must give a sample width of 2, 3 or 4 bytes,
// one job per analog and counter entry, and no more digital groups than
// the document names groups or words, plus the one without a name.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fake_measurement_device.h"
#include "korva_cal_measurement.h"
#include "meas_details.h"
#include "measurement_job.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 18) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  auto device = std::make_shared<korva_cal_test::FakeDevice>(1, 1000);
  {
    auto board = device->board(0);
    board->boardStrings["AcqProp ResolutionAI"] = input.substr(0, newline);
    board->boardStrings[" BoardProperties"] = newline == std::string::npos ? "" : input.substr(newline + 1);
  }
  korva_cal::KorvaCalMeasurement measurement(device, [](const std::string&) {});
  if (measurement.setup() != 0) throw std::logic_error("the set-up failed on a board that answers everything");
  const std::int32_t bytes = measurement.details()->sampleBytes;
  if (bytes < 2 || bytes > 4) throw std::logic_error("a sample width of " + std::to_string(bytes) + " bytes");

  using korva_cal::ScanEntry;
  std::vector<ScanEntry> entries = {korva_cal_test::entry(ScanEntry::kAnalog, 0, 0),
                                    korva_cal_test::entry(ScanEntry::kCounter, 1, 32)};
  for (int i = 0; i < 40; ++i) entries.push_back(korva_cal_test::entry(ScanEntry::kDigital, i, 64 + i, 1));
  const auto jobs = measurement.createJobs(entries, true);
  if (jobs.size() < 2 || jobs[0]->name() != "AI0" || jobs[1]->name() != "CNT1")
    throw std::logic_error("the channel jobs are not the scan's");
  const std::size_t elements = measurement.details()->boardProperties.select_nodes("//*").size();
  if (jobs.size() - 2 > elements + 1) throw std::logic_error("more digital groups than the document has elements");
  for (std::size_t i = 2; i < jobs.size(); ++i) {
    const std::int32_t width = jobs[i]->entry().bitSize;
    if (width != 8 && width != 32) throw std::logic_error("a digital group of " + std::to_string(width) + " bits");
  }
  return 0;
}
