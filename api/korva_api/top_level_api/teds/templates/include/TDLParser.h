// The template description language of IEEE 1451.4: a text of templates,
// each a header, statements (abstract lines, enumerations, physical units,
// property lines, select cases, struct arrays, ...) and ENDTEMPLATE, closed
// by a VALIDATION_KEYCODE line. Parsing turns it into TEDSTemplate objects
// with their node trees. The parser keeps no state outside one call, so
// texts may be parsed on several threads at once.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "TEDSTemplate.h"

struct TDLParseResult {
  // The completed templates, in the order of their ENDTEMPLATE. They stay
  // here whatever the result code; the caller takes them.
  std::vector<std::unique_ptr<TEDSTemplate>> templates;
};

// Result codes of parseTemplates.
enum TDLParseCode : int {
  kTdlAccepted = 0,     // the whole text was accepted
  kTdlSyntaxError = 1,  // at the first token that does not fit (no recovery)
  kTdlTooDeep = 2,      // containers nested deeper than the parser takes
};

// Parses the text up to its first zero byte; a character that no token
// begins with ends the input there.
int parseTemplates(std::string_view text, TDLParseResult& result);
