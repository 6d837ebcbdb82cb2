// The trace scopes of the string and XML entry points (trace level 3).
#pragma once
#include "FunctionTraceScope.h"

namespace router_trace {
using korva_trace::TraceIntPtr;
using korva_trace::TraceString;

using TextTrace = FunctionTraceScope<TraceString<"std::string Target">, TraceString<"std::string Item">,
                                     TraceString<"std::string Var">>;
using LengthTrace =
    FunctionTraceScope<TraceString<"std::string Target">, TraceString<"std::string Item">, TraceIntPtr<"int* Len">>;
}  // namespace router_trace
