// Where a traced argument list is used: the function-name text a trace site
// passes and the trace level it passes. Every catalogue of signatures keeps,
// next to each argument list, the table of its sites:
//   using GetCalPointsTrace = FunctionTraceScope<...>;
//   inline constexpr TraceSite kGetCalPointsSites[] = {{"getCalPoints", 4}, ...};
// A site opens its scope with exactly that name and level.
#pragma once

namespace korva_trace {

struct TraceSite {
  const char* function;
  int level;
};

// The level of a site in the tables of the widely shared lists whose level
// depends on the site: the row counts its sites per level and names a few of
// them; such a site takes 3 or 4 by the kind of function it is (3 for entry
// points, setters, commands that change a board, initialisation and document
// readers; 4 for getters, queries and inner steps).
inline constexpr int kLevelBySite = 0;

}  // namespace korva_trace
