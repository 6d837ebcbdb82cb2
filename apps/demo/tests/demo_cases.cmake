# The demo as a user runs it: one row per command line. Included by the
# folder's CMakeLists (one test per row) and by run_demo_case.cmake (which
# runs the row it is given). Per row: the arguments (split at spaces), the
# exit code, patterns the standard output and the standard error must each
# match (lists; "^$": nothing printed), and what becomes of the platform root:
# "removed" (announced, gone afterwards), "kept" (announced, still there) or
# "none" (no root made). @MISSING@ is a library path that does not exist,
# @NOT_A_LIBRARY@ a file that is no library.

# Every channel in volts on the 10 V range, beside the 8 V peak and the
# 5.657 V RMS of the simulator's sine, and the verdict.
set(demo_volts_lines
    "\nchannel +unit +range +min +max +mean +RMS +peak exp +RMS exp\n"
    "\nboard 0 AI0 +V +-10\\.\\.10 +-(7\\.99|8\\.00)[0-9][0-9] +(7\\.99|8\\.00)[0-9][0-9] +-?0\\.00[0-9][0-9] +5\\.6[0-9][0-9][0-9] +8\\.0000 +5\\.6569  ok\n"
    "\nboard 0 AI1 +V +-10\\.\\.10 +-(7\\.99|8\\.00)[0-9][0-9] +(7\\.99|8\\.00)[0-9][0-9] +-?0\\.00[0-9][0-9] +5\\.6[0-9][0-9][0-9] +8\\.0000 +5\\.6569  ok\n"
    "\nboard 1 AI0 +V +-10\\.\\.10 +-(7\\.99|8\\.00)[0-9][0-9] +(7\\.99|8\\.00)[0-9][0-9] +-?0\\.00[0-9][0-9] +5\\.6[0-9][0-9][0-9] +8\\.0000 +5\\.6569  ok\n"
    "\nboard 1 AI1 +V +-10\\.\\.10 +-(7\\.99|8\\.00)[0-9][0-9] +(7\\.99|8\\.00)[0-9][0-9] +-?0\\.00[0-9][0-9] +5\\.6[0-9][0-9][0-9] +8\\.0000 +5\\.6569  ok\n"
    "\nall channels within tolerance \\(frequency 1 %, RMS 2 %\\)\n"
    "\nplatform root removed\n$")
# The --hardware help says what the library makes in the root it uses.
set(demo_usage "^Usage: korva-demo \\[--keep\\] \\[--hardware\\] \\[LIBRARY\\]\n" "\n  --keep  " "\n  --hardware  "
    "the library\n +makes its log and data folders in this one"
    "\n  -h, --help  " "\nExit status:\n")

#         name                                   arguments          exit stdout                 stderr                          root
demo_case(AcquiresTheSimulatorsSinesOnTwoBoards  ""                 0    "${demo_volts_lines}"  "^$"                            removed)
demo_case(KeepsItsPlatformRootWithKeep           "--keep"           0    "\nplatform root kept: " "^$"                          kept)
demo_case(PrintsItsUsageWithHelp                 "--help"           0    "${demo_usage}"        "^$"                            none)
demo_case(PrintsItsUsageWithH                    "-h @MISSING@"     0    "${demo_usage}"        "^$"                            none)
demo_case(RefusesAnUnknownOption                 "--kep"            2    "^$"                   "--kep: unknown option\nUsage: " none)
demo_case(RefusesASecondLibrary                  "@MISSING@ @MISSING@" 2 "^$"                   ": one library only\nUsage: "   none)
demo_case(ReportsALibraryThatIsMissing           "@MISSING@"        1    "^platform root: "     "@MISSING@: cannot open shared object file: No such file or directory" removed)
demo_case(ReportsAFileThatIsNoLibrary            "--keep @NOT_A_LIBRARY@" 1 "\nplatform root kept: " "@NOT_A_LIBRARY@: invalid ELF header" kept)
