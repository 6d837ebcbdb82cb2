// A seam: a call from one part of the library into a service that a part
// not built yet provides, or a part above it that the caller may not link.
// Every seam is declared once, in SeamList.def (name, shape, the subsystem
// that fills it), and filled only by the library's wiring. A seam nobody
// filled answers ERR_FUNCTION_NOT_IMPLEMENTED (100011) and logs its name
// once; one whose shape returns no result code throws SeamNotFilled, which
// the export frames answer with the same code.
//
// Seams are filled while the library is wired, before the first export
// runs, and not changed while exports run (tests refill them between
// calls), so calls read them without a lock. A seam is filled once: a
// second fill throws std::logic_error naming the seam, so two providers
// of one seam fail the wiring instead of the later one silently winning.
// Tests that swap doubles in say so with refill.
#pragma once
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace korva_seams {

inline constexpr int kSeamNotFilled = 100011;  // ERR_FUNCTION_NOT_IMPLEMENTED

// Thrown by a seam that nobody filled when its shape has no result code.
class SeamNotFilled : public std::runtime_error {
 public:
  explicit SeamNotFilled(const char* name);
  const char* seamName() const noexcept { return name_; }
  int code() const noexcept { return kSeamNotFilled; }

 private:
  const char* name_;
};

class SeamBase {
 public:
  SeamBase(const char* name, int subsystem, const char* owner);
  SeamBase(const SeamBase&) = delete;
  SeamBase& operator=(const SeamBase&) = delete;

  const char* name() const noexcept { return name_; }
  // The subsystem that fills the seam, and its name.
  int subsystem() const noexcept { return subsystem_; }
  const char* owner() const noexcept { return owner_; }
  virtual bool filled() const noexcept = 0;
  virtual void clear() = 0;

 protected:
  ~SeamBase() = default;
  // Logs "Seam not filled: <name>" into the developer log, once per seam.
  void reportUnfilled() const noexcept;
  // Throws std::logic_error("Seam filled twice: <name>").
  [[noreturn]] void reportFilledTwice() const;

 private:
  const char* name_;
  int subsystem_;
  const char* owner_;
  mutable std::atomic_flag reported_ = ATOMIC_FLAG_INIT;
};

template <class Signature>
class Seam;

template <class R, class... Args>
class Seam<R(Args...)> final : public SeamBase {
 public:
  using Function = std::function<R(Args...)>;
  using SeamBase::SeamBase;

  // Fills an empty seam; a filled one throws std::logic_error.
  void fill(Function function) {
    if (function_) reportFilledTwice();
    function_ = std::move(function);
  }
  // Replaces whatever the seam holds and hands back what it held (tests
  // that swap doubles in and put the provider back).
  Function refill(Function function) { return std::exchange(function_, std::move(function)); }
  void clear() override { function_ = nullptr; }
  bool filled() const noexcept override { return static_cast<bool>(function_); }

  R operator()(Args... args) const {
    if (function_) return function_(std::forward<Args>(args)...);
    reportUnfilled();
    if constexpr (std::is_same_v<R, int>) {
      return kSeamNotFilled;
    } else {
      throw SeamNotFilled(name());
    }
  }

 private:
  Function function_;
};

// Every declared seam, in list order.
const std::vector<SeamBase*>& allSeams();
// "name subsystem" of every seam nobody filled, in list order.
std::vector<std::string> unfilledSeams();
// Empties every seam (tests that wire doubles of their own).
void clearAllSeams();

}  // namespace korva_seams
