// The table-driven check of a catalogue of traced signatures: every row
// opens its scope at each of its sites with sample arguments, logs one
// message and must give "Entering <site's name>(<items>) : m" and the exit
// line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "FunctionTraceScope.h"
#include "TraceSite.h"
#include "trace_test_support.h"

namespace trace_test {

// An XML node stand-in with the shape the node items read: a null text is
// the empty node.
struct Node {
  const char* text;
  bool empty() const { return text == nullptr; }
  const char* name() const { return text; }
};

struct SignatureCase {
  std::span<const korva_trace::TraceSite> sites;
  std::string items;
  void (*call)(const korva_trace::TraceSite& site);
};

// Opens a scope of `Scope` as the site would, then logs "m" at LogOnError.
template <class Scope, class... Args>
void openAt(const korva_trace::TraceSite& site, const Args&... args) {
  Scope trace(getDevLogger(), site.level, __FILE__, __LINE__, site.function, args...);
  KORVA_TRACE_LOG(trace, LogOnError, "m");
}

// "0x" and the sixteen digits of an address, as the items write it.
inline std::string hexAddress(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
  return text;
}
inline const void* fakeAddress(std::uintptr_t value) { return reinterpret_cast<const void*>(value); }
inline const std::string kNullAddress = "0x0000000000000000";

class SignatureCatalogueTest : public TraceFixture {
 protected:
  void expectCatalogue(const std::vector<SignatureCase>& cases);
};

}  // namespace trace_test
