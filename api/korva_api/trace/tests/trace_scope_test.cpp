/*
 * Checks when a trace scope writes its entry and exit lines. Depending on the API level and the
 * scope's own trace level, the entry is written at construction or held back and put in front of
 * the first message that is written. The exit line follows at destruction only if the entry was
 * used. The tests also cover source locations, exceptions, nesting, an unbound logger and the
 * length limit.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FunctionTraceScope.h"
#include "trace_test_support.h"

namespace {

using korva_trace::TraceDec;
using BoardTrace = FunctionTraceScope<TraceDec<"int nBoardNo">>;
using VoidTrace = FunctionTraceScope<>;

// Ends in a space after the colon, because a message joined to the entry follows directly.
constexpr const char* kEntry = "Entering Traced( int nBoardNo = 5,) : ";
constexpr const char* kExit = "... exiting Traced.";

// Line of the scope's declaration in tracedFunction, set on each run so that a test can work out
// the expected source lines.
int g_siteLine = 0;

// A traced function that logs a developer detail and an error.
void tracedFunction(int traceLevel, int nBoardNo) {
  // Must stay directly above the trace, with the two messages on the two lines after it; the
  // location test expects them at g_siteLine plus 1 and plus 2.
  g_siteLine = __LINE__ + 1;
  BoardTrace trace(getDevLogger(), traceLevel, __FILE__, __LINE__, "Traced", nBoardNo);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "debug {}", 1);
  KORVA_TRACE_LOG(trace, LogOnError, "error {}", 2);
}

class TraceScopeTest : public trace_test::TraceFixture {};

TEST(TracePrintRule, EntryLineAtConstructionByApiAndTraceLevel) {
  struct Case {
    int api;
    int trace;
    bool prints;
  };
  // The expected result is true only where the API level is 2 or 3 and the trace level lies
  // between it and 3. So 2/3 prints, while 3/2 and 2/4 do not.
  const Case cases[] = {{2, 2, true},  {2, 3, true},  {2, 4, false}, {3, 2, false},   {3, 3, true},    {3, 4, false},
                        {0, 3, false}, {4, 3, false}, {7, 3, false}, {255, 3, false}, {256, 3, false}, {1, 3, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(tracePrintsAtConstruction(c.api, c.trace), c.prints) << c.api << "/" << c.trace;
  }
}

// The lines are the complete log expected from one run of tracedFunction, in order.
struct LevelCase {
  int apiLevel;
  int traceLevel;
  std::vector<std::string> lines;
};

class TraceScopeLevels : public trace_test::TraceFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(TraceScopeLevels, EntryLazyEntryAndExitLines) {
  const LevelCase& c = GetParam();
  setLevel(c.apiLevel);
  tracedFunction(c.traceLevel, 5);
  EXPECT_EQ(texts(), c.lines);
}

// A std::string, because a character pointer and a literal cannot be joined with + in the expected
// lines.
const std::string E = kEntry;
// With 2/3 the entry is a line of its own; with 2/4 it waits and shares a line with debug 1. At
// API level 7 the debug message is dropped, so the error carries the entry. At 256 neither message
// is written, and so there is no exit line either.
INSTANTIATE_TEST_SUITE_P(Levels, TraceScopeLevels,
                         ::testing::Values(LevelCase{2, 3, {E, "debug 1", "error 2", kExit}},
                                           LevelCase{2, 4, {E + "debug 1", "error 2", kExit}},
                                           LevelCase{3, 3, {E, "debug 1", "error 2", kExit}},
                                           LevelCase{3, 4, {E + "debug 1", "error 2", kExit}},
                                           LevelCase{4, 3, {E + "debug 1", "error 2", kExit}},
                                           LevelCase{4, 4, {E + "debug 1", "error 2", kExit}},
                                           LevelCase{7, 3, {E + "error 2", kExit}},
                                           LevelCase{7, 4, {E + "error 2", kExit}}, LevelCase{256, 3, {}},
                                           LevelCase{256, 4, {}}));

TEST_F(TraceScopeTest, LinesCarryTheirLevelsAndSourceLocation) {
  setLevel(LogDeveloperDebug);
  tracedFunction(4, 5);
  const auto r = records();
  ASSERT_EQ(r.size(), 3u);
  // A joined entry takes the level and line of its message, here debug. The exit line is critical
  // and points at the scope's declaration.
  EXPECT_EQ(r[0].level, SpdLevel::debug);
  EXPECT_EQ(r[1].level, SpdLevel::err);
  EXPECT_EQ(r[2].level, SpdLevel::critical);
  EXPECT_EQ(r[0].line, g_siteLine + 1);
  EXPECT_EQ(r[1].line, g_siteLine + 2);
  EXPECT_EQ(r[2].line, g_siteLine);
  for (const auto& record : r) {
    EXPECT_EQ(record.function, "Traced");
  }

  setLevel(LogFuncCalls);
  tracedFunction(3, 5);
  const auto all = records();
  // Three records from the first run plus four from the second, where the entry is a record of its
  // own at index 3.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[3].level, SpdLevel::critical);
  EXPECT_EQ(all[3].line, g_siteLine);
}

TEST_F(TraceScopeTest, NothingIsBuiltWhenNothingIsWritten) {
  setLevel(LogOnError);
  BoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "Quiet", 1);
  // LogOnError does not let this message through, so the entry that would precede it is not
  // rendered either.
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "not written");
  EXPECT_FALSE(trace.isEntryBuilt());
  EXPECT_TRUE(trace.text().empty());
}

TEST_F(TraceScopeTest, ExceptionAfterTheEntryWritesTheExitLineBeforeItWritesNothing) {
  setLevel(LogDeveloperDebug);
  // Unwinding destroys the scope in both runs; logFirst decides whether an entry was written that
  // needs an exit line.
  auto body = [](bool logFirst) {
    BoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "Traced", 5);
    if (logFirst) {
      KORVA_TRACE_LOG(trace, LogOnError, "failing");
    }
    throw std::runtime_error("boom");
  };
  EXPECT_THROW(body(false), std::runtime_error);
  EXPECT_TRUE(texts().empty());
  EXPECT_THROW(body(true), std::runtime_error);
  EXPECT_EQ(texts(), (std::vector<std::string>{E + "failing", kExit}));
}

TEST_F(TraceScopeTest, FormatArgumentsGivesTheEntryOnceThenTheMessage) {
  setLevel(LogOnError);
  {
    BoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "Traced", 5);
    // Taking the entry text counts as using it: the next call returns the message alone, and the
    // destructor writes the exit line although the entry itself was not logged.
    EXPECT_EQ(trace.formatArguments(""), E);
    EXPECT_EQ(trace.formatArguments("second"), "second");
  }
  EXPECT_EQ(texts(), (std::vector<std::string>{kExit}));
}

TEST_F(TraceScopeTest, EmptyArgumentListReadsVoid) {
  setLevel(LogFuncCalls);
  { VoidTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GetVersion"); }
  EXPECT_EQ(texts(), (std::vector<std::string>{"Entering GetVersion(void) : ", "... exiting GetVersion."}));
}

TEST_F(TraceScopeTest, EntryLineIgnoresTheLoggingFlagMessagesDoNot) {
  // With the active flag off both messages are dropped, but the entry and exit of a level 3 scope
  // still go out.
  setLevel(LogFuncCalls, false);
  tracedFunction(3, 5);
  EXPECT_EQ(texts(), (std::vector<std::string>{E, kExit}));
}

TEST_F(TraceScopeTest, NoLoggerWritesNothingButStillBuildsTheEntry) {
  setLevel(LogFuncCalls);
  unbind();
  // The level asks for an entry at construction, so its text is built even though there is no
  // logger to write it.
  BoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "Traced", 5);
  EXPECT_TRUE(trace.isEntryBuilt());
  KORVA_TRACE_LOG(trace, LogOnError, "x");
  EXPECT_TRUE(texts().empty());
}

TEST_F(TraceScopeTest, NestedScopesExitInnermostFirst) {
  setLevel(LogFuncCalls);
  {
    VoidTrace outer(getDevLogger(), 3, __FILE__, __LINE__, "Outer");
    {
      // A level 4 scope is not printed at construction, and no message is logged in it, so it
      // leaves neither line.
      VoidTrace quiet(getDevLogger(), 4, __FILE__, __LINE__, "Quiet");
      VoidTrace inner(getDevLogger(), 3, __FILE__, __LINE__, "Inner");
    }
  }
  EXPECT_EQ(texts(), (std::vector<std::string>{"Entering Outer(void) : ", "Entering Inner(void) : ",
                                               "... exiting Inner.", "... exiting Outer."}));
}

TEST_F(TraceScopeTest, MessageWithValuesFromALineBuffer) {
  setLevel(LogOnError);
  {
    BoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "Traced", 5);
    // Keeps the formatting below from being done for a line that would not be written.
    if (isLogWritten(LogOnError)) {
      TraceLineBuffer message("Failed to setup Filter: ");
      message.appendFormat(" std::string sFilter = '%s',", "LP");
      KORVA_TRACE_LOG_TEXT(trace, LogOnError, message.view());
    }
  }
  EXPECT_EQ(texts(), (std::vector<std::string>{E + "Failed to setup Filter:  std::string sFilter = 'LP',", kExit}));
}

TEST_F(TraceScopeTest, LongEntryIsCutAndLosesItsTail) {
  setLevel(LogFuncCalls);
  // The line holds 2047 characters. The entry prefix takes 9 and leaves 2038 of the name; the exit
  // prefix takes 12 and leaves 2035. The text after the name is lost in both.
  const std::string longName(3000, 'n');
  { VoidTrace trace(getDevLogger(), 3, __FILE__, __LINE__, longName.c_str()); }
  const auto t = texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "Entering " + longName.substr(0, 2047 - 9));
  EXPECT_EQ(t[1], "... exiting " + longName.substr(0, 2047 - 12));
}

}  // namespace
