// The trace scopes of the string and XML entry points (trace level 3), as
// the signature catalogue declares them.
#pragma once
#include "signatures/ApiEntrySignatures.h"

namespace router_trace {
using TextTrace = korva_trace::TargetItemVarTrace;
using LengthTrace = korva_trace::TargetItemLenTrace;
}  // namespace router_trace
