// The defaults of a board's acquisition settings: the look-ups of a
// property's default in the board description, the small text buffer the
// line names are formed in, and the reset of every acquisition setting of a
// board record to its default (the first step of the logical board reset).
#pragma once

#include <cstddef>
#include <string_view>

#include "PropertyValue.h"

namespace Prop {
class Board;
}

// Request kinds of the default look-ups: an integer (as unsigned), a float,
// a value with unit; any other kind reads the entry as an unsigned number.
inline constexpr int kDefaultAsInteger = 1;
inline constexpr int kDefaultAsFloat = 2;
inline constexpr int kDefaultAsValueUnit = 4;

// The allowed value of (section, property) at the position its "Default"
// attribute names, in the requested kind. Anything missing (no model, no
// default, no list, a default that is no number or lies past the list)
// gives the not-used marker in that kind: float 2147482624.0, the value
// with unit {2147482624.0, 0xFFFF0000}, else unsigned 0x7FFFFC00. A plain
// number asked for with unit takes the unit of the property's "Unit"; no
// valid unit there gives the marker.
Prop::ValueVariant getBoardPropertyDefault(const Prop::Board* model, const char* section, const char* property,
                                           int requestKind);
// The same for a mode of a property (the timing items are modes of the
// "AcqProp" property "Timing").
Prop::ValueVariant getBoardModePropertyDefault(const Prop::Board* model, const char* section, std::string_view property,
                                               std::string_view mode, int requestKind);

// A zero-terminated text with printf-style appending that lives in its
// 8 inline bytes until it needs more; it then grows on the heap, doubling,
// up to 1024 bytes, and cuts what still does not fit.
class SmallTextBuffer {
 public:
  explicit SmallTextBuffer(std::size_t capacity);
  ~SmallTextBuffer() { release(); }
  SmallTextBuffer(const SmallTextBuffer&) = delete;
  SmallTextBuffer& operator=(const SmallTextBuffer&) = delete;

  // The full length of the formatted text (snprintf's answer), -1 when
  // formatting fails (the text is then kept as it was).
  int appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Frees heap storage; the buffer is then empty, in its inline storage.
  void release();

  const char* c_str() const { return data_; }
  std::size_t size() const { return used_; }
  std::size_t capacity() const { return capacity_; }
  bool onHeap() const { return data_ != inline_; }

 private:
  static constexpr std::size_t kInlineSize = 8;
  static constexpr std::size_t kMaxCapacity = 1024;
  // Doubles the storage (at most to 1024); false when it cannot grow.
  bool grow();

  char inline_[kInlineSize] = {};
  char* data_ = inline_;
  std::size_t used_ = 0;
  std::size_t capacity_ = kInlineSize;
};

// Puts every acquisition setting of the board record back to the default
// its description gives (the not-used marker where it gives none), without
// the setters' checks, seeds the system time from the UTC clock, resets the
// synchronisation input and outputs, raises the four acquisition
// update-needed flags and loads the DMA ring defaults. No hardware is
// touched. 0; 256 for a board outside 0..128 (nothing written). Throws
// "Singleton not instantiated" without a board manager.
int ResetAcqDefaults(int nBoardNo);
