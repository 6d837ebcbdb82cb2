// What the numeric dispatch and the internal I2C primitives need of a board
// beyond its handlers: the open flag, raw register and I2C byte access, the
// ring error reset and the two analog-reference words of its record. The
// dispatch lies below the board objects: it reaches the implementation
// (over BOARD_PROP and the Dev* calls of the device access layer) through
// the seam korva_seams::boardAccess, which the wiring fills; tests fill it
// with a double.
//
// The register and I2C calls answer driver result codes: 512 (ApiSuccess)
// when the access succeeded, anything else when it did not.
#pragma once
#include <cstdint>
#include <memory>

namespace korva_dispatch {

inline constexpr int32_t kDriverSuccess = 512;  // ApiSuccess

class IfBoardAccess {
 public:
  virtual ~IfBoardAccess() = default;

  // The open flag of the board's record (index already checked).
  virtual bool isOpen(int board) = 0;

  // Size in bytes of the board's base address region `bar` (0, 1 or 2); 0
  // when the board has no such region.
  virtual uint64_t barSize(int board, uint32_t bar) = 0;
  virtual int32_t readRegister(int board, uint32_t bar, uint32_t offset, uint32_t* value) = 0;
  virtual int32_t writeRegister(int board, uint32_t bar, uint32_t offset, uint32_t value) = 0;

  // DevClearBufferError on the board's device handle for ring 0 or 1.
  virtual int32_t clearBufferError(int board, int ring) = 0;

  // DevReadByteI2C / DevWriteByteI2C on the board's device handle.
  virtual int32_t readByteI2C(int board, uint8_t* byte, bool start, bool stop) = 0;
  virtual int32_t writeByteI2C(int board, uint8_t byte, bool start, bool stop) = 0;

  // The internal-reference value and the reference mode kept in the
  // board's record for the older analog-reference commands.
  virtual int32_t referenceValue(int board) = 0;
  virtual void setReferenceValue(int board, int32_t value) = 0;
  virtual int32_t referenceMode(int board) = 0;
  virtual void setReferenceMode(int board, int32_t mode) = 0;
};

// Whether the 32-bit register at the byte offset lies wholly inside a
// region of `barBytes` bytes: a register outside is never touched.
inline bool registerInsideBar(uint64_t barBytes, uint32_t offset) {
  return uint64_t{offset} + sizeof(uint32_t) <= barBytes;
}

// The board checks shared by the numeric commands and the I2C primitives,
// on g_boardCount: 256 without boards, 768 for an index outside 0 .. count-1,
// else 0.
int checkBoardIndex(int board);
// checkBoardIndex, then 261 when the board is not open.
int checkBoardOpen(int board);

}  // namespace korva_dispatch
