// The trace scope every traced function opens as its first statement. Its
// argument lists are declared once, in the signature catalogue
// (signatures/*.h, next to the table of their sites); a site names one:
//
//   #include "signatures/PropertyHandlerSignatures.h"
//   korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropAiRange_Str",
//                                        nBoardNo, nChannelNo, String);
//   ...
//   KORVA_TRACE_LOG(trace, LogOnError, "range {} not known", text);
//
// At API log level LogKernelCalls a scope of trace level 2 or 3, at
// LogFuncCalls one of level 3, writes its entry line at once:
// "Entering <name>( <items>) : ". Otherwise it keeps the entry text back and
// puts it in front of the first message that the function logs through it.
// When it ends after its entry text was built, normally or by an exception,
// it writes "... exiting <name>.". Entry and exit lines are written at the
// severity Scope (spdlog critical) with the trace site's file, line and
// name.
//
// A scope that writes nothing costs the copy of its arguments (numbers and
// addresses, and texts of up to 15 characters copied inline), one relaxed
// load and branch at construction and one test of one byte at its end: its
// text buffer is left untouched until something is written, nothing is
// formatted, allocated or locked, and nothing is called.
#pragma once
#include <fmt/core.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "ApiLog.h"
#include "TraceArguments.h"
#include "TraceLineBuffer.h"

// Whether a scope of `traceLevel` writes its entry line when constructed at
// `apiLogLevel`.
constexpr bool tracePrintsAtConstruction(int apiLogLevel, int traceLevel) noexcept {
  if (apiLogLevel == LogKernelCalls) {
    return traceLevel == 2 || traceLevel == 3;
  }
  if (apiLogLevel == LogFuncCalls) {
    return traceLevel == 3;
  }
  return false;
}

// What every trace scope shares, whatever its argument list.
class FunctionTraceScopeBase {
 public:
  FunctionTraceScopeBase(const FunctionTraceScopeBase&) = delete;
  FunctionTraceScopeBase& operator=(const FunctionTraceScopeBase&) = delete;

  bool isEntryBuilt() const noexcept { return (endWork_ & kEntryBuilt) != 0; }
  int traceLevel() const noexcept { return traceLevel_; }
  const char* functionName() const noexcept { return functionName_; }
  // The trace site's source location.
  const char* sourceFile() const noexcept { return sourceFile_; }
  int sourceLine() const noexcept { return sourceLine_; }
  // The text built so far: the entry text once built, empty before.
  std::string_view text() const noexcept { return isEntryBuilt() ? text_.view() : std::string_view(); }

 protected:
  FunctionTraceScopeBase(LoggerHandle& logger, int traceLevel, const char* sourceFile, int sourceLine,
                         const char* functionName) noexcept
      : logger_(&logger),
        traceLevel_(traceLevel),
        sourceFile_(sourceFile),
        sourceLine_(sourceLine),
        functionName_(functionName != nullptr ? functionName : ""),
        text_(TraceLineBuffer::LeftUnset{}) {}
  ~FunctionTraceScopeBase() = default;

  using RenderItems = void (*)(const FunctionTraceScopeBase&, TraceLineBuffer&) noexcept;

  // Builds "Entering <name>(<items>) : <message>" into the text and marks
  // the entry built.
  void buildEntry(RenderItems render, std::string_view message) noexcept;
  // What writes is out of line and cold: a scope that writes nothing runs
  // through its constructor and destructor without a call.
  [[gnu::cold]] void writeEntryLineAtConstruction(RenderItems render) noexcept;
  void writeMessage(RenderItems render, int messageLevel, int line, std::string_view message) noexcept;
  // What the end of the scope has to do, in one byte that its destructor
  // tests once: write the exit line (the entry text was built) and give
  // back the memory of argument copies too long for the record.
  enum : std::uint8_t { kEntryBuilt = 1, kOwnsCopies = 2 };
  bool hasEndWork() const noexcept { return endWork_ != 0; }
  bool ownsCopies() const noexcept { return (endWork_ & kOwnsCopies) != 0; }
  void markOwnsCopies() noexcept { endWork_ |= kOwnsCopies; }
  // The exit line, when due. Never throws.
  void finish() noexcept {
    if (isEntryBuilt()) {
      writeExitLine();
    }
  }

 private:
  [[gnu::cold]] void writeExitLine() noexcept;
  void writeLine(int line, SpdLevel level, std::string_view text) const noexcept;

  LoggerHandle* logger_;
  int traceLevel_;
  // The severity of the entry and exit lines; nothing changes it.
  static constexpr int severity_ = static_cast<int>(LogSeverity::Scope);
  const char* sourceFile_;
  int sourceLine_;
  const char* functionName_;
  std::uint8_t endWork_ = 0;
  // Set up by buildEntry, the first thing that writes into it; a scope
  // that writes nothing never touches its 2048 bytes.
  TraceLineBuffer text_;
};

namespace korva_trace::detail {
// One held argument, made in place from the traced function's argument (no
// temporary to move from).
template <class Item>
struct HeldArgument {
  template <class Arg>
  explicit HeldArgument(const Arg& arg) : value(Item::hold(arg)) {}
  typename Item::Held value;
};

// Whether a held value must be destroyed: never for plain values; for the
// copies that say so, when they own memory; for any other kind, always.
template <class Held>
bool ownsCopy(const Held& held) noexcept {
  if constexpr (std::is_trivially_destructible_v<Held>) {
    return false;
  } else if constexpr (requires { held.ownsCopy(); }) {
    return held.ownsCopy();
  } else {
    return true;
  }
}
}  // namespace korva_trace::detail

// One instance per traced argument list; Items are the item kinds of
// TraceArguments.h in the order of the list (none for an empty list).
template <class... Items>
class FunctionTraceScope final : public FunctionTraceScopeBase {
  using Record = std::tuple<korva_trace::detail::HeldArgument<Items>...>;

 public:
  // clang-format 14 runs requires-clauses into the declaration.
  // clang-format off
  template <class... Args>
    requires(sizeof...(Args) == sizeof...(Items))
  FunctionTraceScope(LoggerHandle& logger, int traceLevel, const char* sourceFile, int sourceLine,
                     const char* functionName, const Args&... args)
      : FunctionTraceScopeBase(logger, traceLevel, sourceFile, sourceLine, functionName), record_(args...) {
    // Nothing below throws: once made, the record is given back by the
    // destructor alone.
    if constexpr (!std::is_trivially_destructible_v<Record>) {
      if (std::apply([](const auto&... held) { return (korva_trace::detail::ownsCopy(held.value) || ...); },
                     record_)) [[unlikely]] {
        markOwnsCopies();
      }
    }
    if (tracePrintsAtConstruction(getApiLogLevel(), traceLevel)) [[unlikely]] {
      writeEntryLineAtConstruction(&FunctionTraceScope::renderItems);
    }
  }
  // clang-format on

  // A scope that wrote nothing and copied nothing long tests one byte.
  ~FunctionTraceScope() noexcept {
    if (hasEndWork()) [[unlikely]] {
      end();
    }
  }

  // The text to log for `message`: the entry text followed by the message
  // the first time, the message alone afterwards.
  std::string formatArguments(std::string_view message) {
    if (isEntryBuilt()) {
      return std::string(message);
    }
    buildEntry(&FunctionTraceScope::renderItems, message);
    return std::string(text());
  }

  // Writes `message` into the developer log as a statement of this function
  // with the API log-level code `messageLevel`, at the source line `line`,
  // with the entry text in front of it when the entry text has not been
  // built yet. Does not test the level itself (KORVA_TRACE_LOG does, before
  // any text is formatted). Never throws.
  void writeMessage(int messageLevel, int line, std::string_view message) noexcept {
    FunctionTraceScopeBase::writeMessage(&FunctionTraceScope::renderItems, messageLevel, line, message);
  }

 private:
  static void renderItems(const FunctionTraceScopeBase& base, TraceLineBuffer& out) noexcept {
    const auto& self = static_cast<const FunctionTraceScope&>(base);
    std::apply([&out](const auto&... held) { (Items::render(out, held.value), ...); }, self.record_);
  }

  [[gnu::cold]] [[gnu::noinline]] void end() noexcept {
    finish();
    if constexpr (!std::is_trivially_destructible_v<Record>) {
      if (ownsCopies()) {
        record_.~Record();
      }
    }
  }

  // Destroyed by end(), and only when it owns memory: a record of short
  // copies has nothing to give back.
  union {
    Record record_;
  };
};

// A log statement inside a traced function: written only when logging is
// active and the API log level is at most `messageLevel`; the message is
// formatted (fmt syntax) only then, and the scope's entry text stands in
// front of the first one.
#define KORVA_TRACE_LOG(scope, messageLevel, ...)                                 \
  do {                                                                            \
    if (::isLogWritten(messageLevel)) {                                           \
      (scope).writeMessage((messageLevel), __LINE__, ::fmt::format(__VA_ARGS__)); \
    }                                                                             \
  } while (0)

// The same for a message already built, for example in a TraceLineBuffer:
// KORVA_TRACE_LOG_TEXT(scope, LogOnError, buffer.view()).
#define KORVA_TRACE_LOG_TEXT(scope, messageLevel, text)       \
  do {                                                        \
    if (::isLogWritten(messageLevel)) {                       \
      (scope).writeMessage((messageLevel), __LINE__, (text)); \
    }                                                         \
  } while (0)
