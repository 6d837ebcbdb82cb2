# Writes the C++ table of the pending strategy list: cmake -DLIST=<txt>
# -DOUTPUT=<cpp> -P pending_strategies.cmake. Each "<slot> <name>" line
# becomes one row; blank and comment lines are skipped.
file(STRINGS "${LIST}" lines)
set(rows "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([^ \t\"\\\\]+)[ \t]+([^ \t\"\\\\]+)$")
    message(FATAL_ERROR "${LIST}: not a \"<slot> <name>\" line: ${line}")
  endif()
  string(APPEND rows "    {\"${CMAKE_MATCH_1}\", \"${CMAKE_MATCH_2}\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Written by pending_strategies.cmake from pending_strategies.txt.\n"
  "#include \"PendingStrategyTable.h\"\n\n"
  "namespace korva_seams {\n\n"
  "// The last row only ends the table, which may be empty.\n"
  "const PendingStrategy kPendingStrategyRows[] = {\n${rows}    {nullptr, nullptr},\n};\n"
  "const std::size_t kPendingStrategyCount = sizeof(kPendingStrategyRows) / sizeof(kPendingStrategyRows[0]) - 1;\n\n"
  "}  // namespace korva_seams\n")
# Only a changed table is rewritten, so an edit of a comment rebuilds nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
