#include "FunctionTraceScope.h"

#include <CommandCodes.h>

#include <cstring>
#include <exception>

#include "RepeatedLogLines.h"
#include "TraceArguments.h"

namespace korva_trace {

void appendAddress(TraceLineBuffer& out, const void* address) noexcept {
  // Sixteen upper-case digits with leading zeros, as the traces have always
  // shown addresses (the C library's %p differs: lower case, "(nil)").
  static constexpr char kDigits[] = "0123456789ABCDEF";
  auto value = reinterpret_cast<std::uintptr_t>(address);
  char digits[16];
  for (int i = 15; i >= 0; --i) {
    digits[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  out.append(digits, sizeof digits);
}

void appendItemStart(TraceLineBuffer& out, const char* decl) noexcept {
  out.appendString(" ").appendString(decl).appendString(" = ");
}

void appendAddressInParentheses(TraceLineBuffer& out, const void* address) noexcept {
  out.appendString(" (0x");
  appendAddress(out, address);
  out.appendString(")");
}

void appendTextItem(TraceLineBuffer& out, const char* decl, const void* address, const char* text) noexcept {
  appendItemStart(out, decl);
  if (address == nullptr) {
    out.appendString(kNotAvailable);
  } else {
    out.appendString("'").appendString(text).appendString("'");
  }
  appendAddressInParentheses(out, address);
  out.appendString(",");
}

void appendCommandName(TraceLineBuffer& out, std::uint32_t code) noexcept {
  try {
    out.appendStdString(getCommandName(code));
  } catch (...) {
    // Out of memory for the name: show the code rather than nothing.
    out.appendFormat("UNKNOWN COMMAND (0x%08x)", code);
  }
}

std::string copyTraceText(const char* text) { return std::string(text, strnlen(text, TraceLineBuffer::kCapacity - 1)); }

std::unique_ptr<std::string> holdLongTraceText(const char* text) {
  return std::make_unique<std::string>(copyTraceText(text));
}

std::unique_ptr<std::string> holdLongTraceBytes(const void* bytes, std::size_t length) {
  return std::make_unique<std::string>(copyTraceBytes(bytes, length));
}

std::string copyTraceBytes(const void* bytes, std::size_t length) {
  const std::size_t limit = length < TraceLineBuffer::kCapacity - 1 ? length : TraceLineBuffer::kCapacity - 1;
  const auto* text = static_cast<const char*>(bytes);
  // Shown like a C string: up to the first NUL, but never past the buffer.
  const void* nul = std::memchr(text, '\0', limit);
  return std::string(text, nul != nullptr ? static_cast<const char*>(nul) - text : limit);
}

}  // namespace korva_trace

void FunctionTraceScopeBase::buildEntry(RenderItems render, std::string_view message) noexcept {
  text_.clear();
  text_.appendString("Entering ").appendString(functionName_).appendString("(");
  const std::size_t before = text_.length();
  render(*this, text_);
  if (text_.length() == before && !text_.isFull()) {
    text_.appendString("void");
  }
  text_.appendString(") : ");
  text_.appendStdString(message);
  endWork_ |= kEntryBuilt;
}

namespace {

// The scopes of this thread whose call repeats one written within the last
// second (its entry line with its first message, the same text): the call
// is counted with its entry line, and its later lines are left out with it,
// so a failed call that a host repeats is one line and a count, while the
// lines of a call that was written are all written. Scopes nest, the
// innermost last; beyond the room a scope's later lines are written.
constexpr int kQuietRoom = 16;
thread_local const FunctionTraceScopeBase* quietScopes[kQuietRoom];
thread_local int quietCount = 0;

bool isQuiet(const FunctionTraceScopeBase* scope) {
  for (int i = quietCount - 1; i >= 0; --i)
    if (quietScopes[i] == scope) return true;
  return false;
}

void markQuiet(const FunctionTraceScopeBase* scope) {
  if (quietCount < kQuietRoom) quietScopes[quietCount++] = scope;
}

void unmarkQuiet(const FunctionTraceScopeBase* scope) {
  for (int i = quietCount - 1; i >= 0; --i) {
    if (quietScopes[i] != scope) continue;
    for (int j = i; j + 1 < quietCount; ++j) quietScopes[j] = quietScopes[j + 1];
    --quietCount;
    return;
  }
}

}  // namespace

void FunctionTraceScopeBase::writeEntryLineAtConstruction(RenderItems render) noexcept {
  buildEntry(render, {});
  writeLine(sourceLine_, toSpdlogLevel(severity_), text_.view());
}

void FunctionTraceScopeBase::writeMessage(RenderItems render, int messageLevel, int line,
                                          std::string_view message) noexcept {
  const SpdLevel level = toSpdlogLevel(toLogSeverity(messageLevel));
  if (!isEntryBuilt()) {
    buildEntry(render, message);
    // At the levels a host runs (a warning and up), a call that repeats is
    // counted; the levels below them are a developer's, who reads every
    // call.
    if (getApiLogLevel() >= LogOnWarning && korva_log_detail::countedTraceLine(level, text_.view())) {
      markQuiet(this);
      return;
    }
    writeLine(line, level, text_.view());
  } else if (!isQuiet(this)) {
    writeLine(line, level, message);
  }
}

void FunctionTraceScopeBase::writeExitLine() noexcept {
  if (isQuiet(this)) {
    unmarkQuiet(this);
    return;
  }
  text_.clear();
  text_.appendFormat("... exiting %s.", functionName_);
  writeLine(sourceLine_, toSpdlogLevel(severity_), text_.view());
}

void FunctionTraceScopeBase::writeLine(int line, SpdLevel level, std::string_view text) const noexcept {
  // logWithSource is documented not to throw; the guard keeps a scope that
  // ends during unwinding from ever terminating the process.
  try {
    logger_->logWithSource(LogSource{sourceFile_, line, functionName_}, level, text);
  } catch (...) {
  }
}
