/*
 * Checks what individual signature traces print and that they capture their arguments when the
 * scope is opened, not when the first line is written. The tests open a trace directly with trace
 * level 3 and compare the captured log. Two of them change an argument before the first message
 * and expect the old value.
 */
#include <CommandCodes.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signatures/ApiEntrySignatures.h"
#include "trace_test_support.h"

namespace {

using namespace korva_trace;

class SignatureTest : public trace_test::TraceFixture {};

TEST_F(SignatureTest, InternalGetParamI32ShowsTheCommandNameAndTheAddressOnly) {
  setLevel(LogFuncCalls);
  const auto table = commandNameTable();
  ASSERT_FALSE(table.empty());
  {
    // No message is logged: at LogFuncCalls a level 3 scope writes its entry when constructed,
    // which leaves nothing after the colon. The first table entry supplies the number, and its
    // name must appear in the text.
    GetParamI32Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalGetParam_i32", 2, table[0].word,
                           static_cast<int*>(nullptr));
  }
  EXPECT_EQ(texts(),
            (std::vector<std::string>{"Entering InternalGetParam_i32( int nBoardNo = 2, " + std::string(table[0].name) +
                                          ",  int* pVal = 0x0000000000000000,,) : ",
                                      "... exiting InternalGetParam_i32."}));
}

TEST_F(SignatureTest, OutputParameterShowsItsValueOnEntry) {
  // The value behind a pointer is read when the scope is opened, so a late
  // first message cannot read memory the function has released or changed.
  setLevel(LogOnError);
  int realCount = 3;
  {
    // pCanFrames prints as a bare address, whereas nRealFrameCount prints the value behind the
    // pointer and then the address.
    InternalReadCanTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalReadCAN", 1, static_cast<void*>(nullptr),
                               10, &realCount);
    // The entry goes out with the error below, after this change, yet must still show 3.
    realCount = 9;
    KORVA_TRACE_LOG(trace, LogOnError, "read failed");
  }
  char address[32];
  std::snprintf(address, sizeof address, "0x%016llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&realCount)));
  const auto t = texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], std::string("Entering InternalReadCAN( int nBoardNo = 1, PBOARD_CAN_FRAME pCanFrames = "
                              "0x0000000000000000,, int nMaxFrameCount = 10, int* nRealFrameCount = 3 (") +
                      address + "),) : read failed");
}

TEST_F(SignatureTest, StringArgumentsAreCopiesFromTheStart) {
  setLevel(LogDeveloperDebug);
  std::string target = "BoardId0";
  {
    TargetItemVarTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalSetParamStruct_str", target,
                             std::string("Item"), std::string());
    // The scope needs its own copy of the string; a reference to target would print the new text
    // here.
    target = "changed";
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "m");
  }
  EXPECT_EQ(texts().at(0),
            "Entering InternalSetParamStruct_str( std::string Target = 'BoardId0', std::string Item = 'Item', "
            "std::string Var = '',) : m");
}

}  // namespace
