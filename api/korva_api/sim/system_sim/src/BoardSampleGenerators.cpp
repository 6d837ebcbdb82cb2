/*
 * Produces samples that follow what a program writes to a simulated board's outputs. The digital
 * and the constant analog generators keep the last value of an output register, kept current by a
 * write callback, and repeat it for each scan. The stream generator instead copies scans from the
 * board's output memory into the input ring. A generator has to be attached to its board after it
 * is made, and the registers must outlive the generators, whose destructors take their callbacks
 * off again.
 */
#include "system_sim/BoardSampleGenerators.h"

#include <algorithm>

#include "system_sim/KorvaSystemSim.h"
#include "system_sim/SimulatorSingleton.h"

namespace sim {

namespace {

// Steps go through the ring's own advance instead of plain pointer arithmetic, so the ring decides
// where a position near its end leads.
std::uint8_t* at(const acq_sim::MeasurementBuffer& ring, std::uint8_t* position, std::uint64_t bytes) {
  return acq_sim::MeasurementBuffer::advance({&ring, position}, bytes);
}

// Assembles the word byte by byte, lowest first, so neither alignment nor the host's byte order
// matters: the bytes 78 56 34 12 give 0x12345678.
std::uint32_t loadWord(const acq_sim::MeasurementBuffer& ring, std::uint8_t* position) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < 4; ++i) value |= std::uint32_t{*at(ring, position, i)} << (8 * i);
  return value;
}

void storeBytes(const acq_sim::MeasurementBuffer& ring, std::uint8_t* position, std::uint32_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) *at(ring, position, i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// --- digital in/out --------------------------------------------------------

DigitalInOutSampleGenerator::DigitalInOutSampleGenerator(const acq_common::ScanEntries& entries,
                                                         acq_sim::IfDataGeneratorTimeBase& timeBase)
    : DefaultDigitalSampleGenerator(entries, timeBase) {
  // The unit's place among the digital outputs follows from its width and index: 8 bits at index 5
  // cover bits 40 to 47, which attach finds in the high word at shift 8.
  if (!entries.empty()) {
    firstBit_ = entries.front().bitSize * entries.front().channelIndex;
    endBit_ = firstBit_ + entries.front().bitSize;
  }
}

DigitalInOutSampleGenerator::~DigitalInOutSampleGenerator() {
  if (bar_) {
    bar_->removeWriteCallbacks(1, kDigitalOutLow, this);
    bar_->removeWriteCallbacks(1, kDigitalOutHigh, this);
  }
}

void DigitalInOutSampleGenerator::attach(KorvaBarSim* bar) {
  bar_ = bar;
  // A unit that crosses from the low into the high word, such as 24 bits at index 1 (bits 24 to
  // 47), gets no callback, as one register could not supply its level.
  if (!bar || (firstBit_ < 32 && endBit_ > 32)) return;
  const std::uint32_t dword = firstBit_ < 32 ? kDigitalOutLow : kDigitalOutHigh;
  connected_ = bar->addWriteCallback(1, dword, this, &DigitalInOutSampleGenerator::onWrite) != nullptr;
  std::uint32_t value = 0;
  // Reading the register after the callback is in place picks up a level that was written before
  // this generator existed.
  bar->readRegister(1, dword, value);
  level_ = value >> (firstBit_ % 32);
}

void DigitalInOutSampleGenerator::onWrite(KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  const bool output = bar == 1 && (offset == kDigitalOutLow || offset == kDigitalOutHigh);
  level_ = (output ? value : 0u) >> (firstBit_ % 32);
}

void DigitalInOutSampleGenerator::generate(acq_sim::MeasurementBuffer& ring, std::uint64_t scans) {
  // The stored level still carries the bits of higher units, which the mask cuts off.
  writeLevel(ring, scans, level_ & mask());
  addSamples(scans);
}

// --- analog-output constant ----------------------------------------------

AnalogOutConstSampleGenerator::AnalogOutConstSampleGenerator(const acq_common::ScanEntries& entries,
                                                             acq_sim::IfDataGeneratorTimeBase& timeBase)
    : DefaultAnalogSampleGenerator(entries, timeBase), channel_(entries.empty() ? 0 : entries.front().channelIndex) {}

AnalogOutConstSampleGenerator::~AnalogOutConstSampleGenerator() {
  if (bar_) bar_->removeWriteCallbacks(1, kAoConstantBase + 4 * channel_, this);
}

bool AnalogOutConstSampleGenerator::attachToBoard(std::int32_t board) {
  KorvaBarSim& bar = systemSimulator().getBoardSim(board).bar();
  const std::uint32_t dword = kAoConstantBase + 4 * channel_;
  // Attaching again first drops the earlier callback, so that the old board's writes no longer
  // change the value.
  if (bar_) bar_->removeWriteCallbacks(1, dword, this);
  bar_ = &bar;
  bar.addWriteCallback(1, dword, this, &AnalogOutConstSampleGenerator::onWrite);
  std::uint32_t value = 0;
  bar.readRegister(1, dword, value);
  value_ = value;
  return true;
}

void AnalogOutConstSampleGenerator::onWrite(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  value_ = value;
}

std::int32_t AnalogOutConstSampleGenerator::sample(std::uint64_t) const { return static_cast<std::int32_t>(value_); }

// --- analog-output stream --------------------------------------------------

KORVAAOStreamSampleGenerator::KORVAAOStreamSampleGenerator(const acq_common::ScanEntries& entries,
                                                           acq_sim::IfDataGeneratorTimeBase&)
    : entries_(entries) {}

bool KORVAAOStreamSampleGenerator::attachToBoard(std::int32_t board) {
  KorvaSystemSim& system = systemSimulator();
  KorvaBoardSim& target = system.getBoardSim(board);
  board_ = board;
  const acq_common::ScanDescriptor* output = system.acquisitionScanDescriptor(board, 1);
  acq_common::ScanEntry entry;
  bool consume = false;
  if (output && !entries_.empty()) {
    entry = output->find(entries_.front().channelType, entries_.front().channelIndex);
    // Stream generators read the same scans of the output memory, so only the one with the last
    // entry's channel index may consume them; the others must have read by then.
    consume = !output->entries().empty() && entry.channelIndex == output->entries().back().channelIndex;
  }
  attachSource(system.boardMemoryRing(target), entry, consume);
  return true;
}

void KORVAAOStreamSampleGenerator::attachSource(acq_sim::MeasurementBuffer* source,
                                                const acq_common::ScanEntry& sourceEntry, bool consume) {
  source_ = source;
  sourceEntry_ = sourceEntry;
  consume_ = consume;
}

void KORVAAOStreamSampleGenerator::generate(acq_sim::MeasurementBuffer& ring, std::uint64_t scans) {
  if (!source_ || entries_.empty() || !ring.isSetUp()) return;
  const acq_common::ScanEntry& destination = entries_.front();
  const unsigned bytes = destination.byteCount();
  const int shift = static_cast<int>(sourceEntry_.bitSize) - static_cast<int>(destination.bitSize);
  // Blocks times scans per block gives the scans that are ready; a source not set up counts as
  // empty.
  const std::uint64_t available = source_->isSetUp() ? source_->usedBlocks() * source_->blockSize() : 0;
  std::uint8_t* out = at(ring, ring.writeCursor().position, destination.bitOffset / 8);
  std::uint8_t* in =
      source_->isSetUp() ? at(*source_, source_->readCursor().position, sourceEntry_.bitOffset / 8) : nullptr;
  for (std::uint64_t k = 0; k < scans; ++k) {
    // Scans beyond the available ones are filled with -1, so each stored byte is 0xFF.
    std::int32_t value = -1;
    if (k < available) {
      const auto word = static_cast<std::int32_t>(loadWord(*source_, in));
      // A wider source is shifted down to keep its upper bits: 0x12345678 from 32 to 24 bits
      // becomes 0x123456. A source that is not wider is taken unchanged.
      value = shift > 0 ? word >> shift : word;
      in = at(*source_, in, source_->scanSize());
    }
    // Every width takes the value's low bytes.
    storeBytes(ring, out, static_cast<std::uint32_t>(value), std::min(bytes, 4u));
    out = at(ring, out, ring.scanSize());
  }
  if (consume_) source_->advanceReadPosition(std::min<std::uint64_t>(scans, available));
}

}  // namespace sim
