// The per-subsystem state of a board object. Each subsystem that keeps
// state per board (EEPROM documents, calibration nodes, TEDS data, test
// results, the background measurement) holds it in one facet type of its
// own folder; the board keeps one facet of each type, made on first use
// and kept for the board's life, and tells every facet when it is cleared.
// Only the facet's users include its header, so a subsystem's state can
// change without rebuilding everything that knows the board.
//
// No locks: facets are made and used under the API lock. A facet that is
// read without it must be made with the board (the board's constructor
// asks for it), so that its slot is never written while another thread
// reads it.
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>

class BoardFacet {
 public:
  virtual ~BoardFacet() = default;
  // The board is cleared: reset what a board's clear resets, keep the rest.
  virtual void onBoardClear() = 0;
};

// Room for the facet slots (BoardFacetSlots.h lists them); raising it
// rebuilds every user of the board object.
inline constexpr std::size_t kBoardFacetCapacity = 8;

class BoardFacetHolder {
 public:
  BoardFacetHolder() = default;
  BoardFacetHolder(const BoardFacetHolder&) = delete;
  BoardFacetHolder& operator=(const BoardFacetHolder&) = delete;

  // The facet of type T, made on first use. A facet made after the board's
  // first clear starts cleared, as if it had been there all along. T names
  // its slot as `kFacetSlot`; every facet type has a slot of its own.
  template <class T>
  T& get() {
    return made<T>();
  }
  template <class T>
  const T& get() const {
    return made<T>();
  }
  // Whether the facet of type T has been made.
  template <class T>
  bool has() const {
    return slots_[static_cast<std::size_t>(T::kFacetSlot)] != nullptr;
  }
  // Tells every facet made so far that the board is cleared.
  void clearAll() {
    cleared_ = true;
    for (auto& facet : slots_)
      if (facet) facet->onBoardClear();
  }

 private:
  template <class T>
  T& made() const {
    static_assert(std::is_base_of_v<BoardFacet, T>, "a board facet derives from BoardFacet");
    constexpr auto index = static_cast<std::size_t>(T::kFacetSlot);
    static_assert(index < kBoardFacetCapacity, "raise kBoardFacetCapacity");
    std::unique_ptr<BoardFacet>& slot = slots_[index];
    if (!slot) {
      slot = std::make_unique<T>();
      if (cleared_) slot->onBoardClear();
    }
    return static_cast<T&>(*slot);
  }

  // Made on first use, also through a const board: a facet's first state
  // is what the board had before facets existed.
  mutable std::array<std::unique_ptr<BoardFacet>, kBoardFacetCapacity> slots_;
  bool cleared_ = false;
};
