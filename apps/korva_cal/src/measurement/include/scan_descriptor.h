// The scan descriptor reader: where each channel's samples lie in one scan
// of the measured board, read from the device library's scan descriptor
// document ("ScanDescriptor_v2", else "ScanDescriptor") into ScanEntry
// records for the measurement jobs.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "measurement_log.h"
#include "scan_entry.h"
#include "vmpxi_api.h"

namespace pugi {
class xml_document;
}  // namespace pugi

namespace korva_cal {

// The two bound entry points the reader calls itself.
struct ScanDescriptorCalls {
  decltype(&VeMaGetParamStruct_str) getParamStruct = nullptr;
  decltype(&VeMaGetParamStruct_strLEN) getParamStructLength = nullptr;
};

// The entries of a parsed document, in document order; throws
// std::runtime_error with the reason when the document has not the
// expected root or description, or when a sample does not lie inside the
// scan ("scan_size" bits, else what a 32-bit offset holds).
std::vector<ScanEntry> parseScanDescriptor(const pugi::xml_document& document);

// Keeps its fetch buffer between reads (grown as documents need) under a
// lock of its own.
class ScanDescriptorReader {
 public:
  // The largest document accepted: far above any board's descriptor, far
  // below what a wrong length answer could make the reader allocate.
  static constexpr std::size_t kMaxDocumentBytes = 16u << 20;

  ScanDescriptorReader(ScanDescriptorCalls calls, MeasLog log);

  // The entries of `board`'s scan descriptor; empty when the document
  // cannot be had or understood (the reason logged).
  std::vector<ScanEntry> readScanDescriptor(int board);

  std::size_t bufferCapacity() const;

 private:
  // The result code; `text` receives the answer when it is 0 or a warning.
  int query(const std::string& target, const char* item, std::string& text);

  ScanDescriptorCalls calls_;
  MeasLog log_;
  mutable std::mutex mutex_;  // guards buffer_
  std::vector<char> buffer_;
};

}  // namespace korva_cal
