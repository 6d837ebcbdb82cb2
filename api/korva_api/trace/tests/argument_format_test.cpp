/*
 * Renders trace argument items one at a time and compares the text with what a trace line should
 * show, byte for byte. Most checks go through itemText, which holds an argument and renders it
 * into a fresh line buffer, so no logger takes part. Two tests open real scopes under a captured
 * log, because the moment of copying and the release of long copies depend on a scope's lifetime.
 * Expected addresses are computed at run time from the same pointers that the items receive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FunctionTraceScope.h"
#include "TraceArguments.h"
#include "korva_test/captured_dev_log.h"

namespace {

using namespace korva_trace;

// Item is named by the caller and Arg is deduced. The argument is taken by reference, since a
// std::stringstream cannot be copied.
template <class Item, class Arg>
std::string itemText(const Arg& arg) {
  TraceLineBuffer out;
  // Hold and render share one full expression, so whatever hold returns lives until rendering has
  // finished, even if the item refers back to it.
  Item::render(out, Item::hold(arg));
  return out.getText();
}

// Sixteen zeros, because appendAddress pads a null pointer like any other address.
const std::string kNull = "0x0000000000000000";

// Formats through snprintf, independently of appendAddress, so a mistake there cannot cancel
// itself out in the expectations. %p is avoided because its form depends on the C library.
std::string addressText(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
  return text;
}

TEST(TraceArgumentFormats, Numbers) {
  EXPECT_EQ(itemText<TraceDec<"int nBoardNo">>(17), " int nBoardNo = 17,");
  EXPECT_EQ(itemText<TraceDec<"int n">>(-3), " int n = -3,");
  // 32-bit values are shown as signed even when declared unsigned: 0xFFFFFFFF reads -1, and
  // 0x80000000 reads -2147483648.
  EXPECT_EQ(itemText<TraceDec<"uint32 to_ms">>(std::uint32_t{0xFFFFFFFFu}), " uint32 to_ms = -1,");
  EXPECT_EQ(itemText<TraceDec<"uint32 r">>(std::uint32_t{0x80000000u}), " uint32 r = -2147483648,");
  EXPECT_EQ(itemText<TraceDec<"uint8 b">>(std::uint8_t{200}), " uint8 b = 200,");
  // Bytes go the other way and are shown unsigned: -1 is the byte 0xFF, hence 255.
  EXPECT_EQ(itemText<TraceDec<"int8 b">>(std::int8_t{-1}), " int8 b = 255,");
  EXPECT_EQ(itemText<TraceDec<"uint16 w">>(std::uint16_t{65535}), " uint16 w = 65535,");
  EXPECT_EQ(itemText<TraceHex32<"uint32 reg">>(0xABCu), " uint32 reg = 0x00000ABC,");
  EXPECT_EQ(itemText<TraceHex8<"uint32 a">>(0x5u), " uint32 a = 0x05,");
  // The hex width is a minimum. 0x5 is padded to two digits, while 0x1234 keeps all four.
  EXPECT_EQ(itemText<TraceHex8<"uint32 a">>(0x1234u), " uint32 a = 0x1234,");
  EXPECT_EQ(itemText<TraceHex16<"uint16 w">>(std::uint16_t{0xBEEF}), " uint16 w = 0xBEEF,");
  EXPECT_EQ(itemText<TraceHex64<"uint64 q">>(std::uint64_t{0x1A}), " uint64 q = 0x000000000000001A,");
  // Just the low 32 bits are shown: 0x100000005 is 4294967301, of which 5 remains.
  EXPECT_EQ(itemText<TraceUnsigned<"size_t n">>(std::size_t{0x100000005ull}), " size_t n = 5,");
  EXPECT_EQ(itemText<TraceUnsigned<"uint32 n">>(0xFFFFFFFFu), " uint32 n = 4294967295,");
  EXPECT_EQ(itemText<TraceDec64<"uint64 consumablesamples">>(std::uint64_t{1} << 63),
            " uint64 consumablesamples = -9223372036854775808,");
  EXPECT_EQ(itemText<TraceFloat<"float fSR">>(1000.0f), " float fSR = 1000.000000,");
  EXPECT_EQ(itemText<TraceFloat<"float f">>(-0.5f), " float f = -0.500000,");
}

TEST(TraceArgumentFormats, BooleansCompareTheByteWithOne) {
  EXPECT_EQ(itemText<TraceBool<"bool b">>(true), " bool b = true,");
  EXPECT_EQ(itemText<TraceBool<"bool b">>(false), " bool b = false,");
  // An ordinary truth test would show true for a byte of 2.
  EXPECT_EQ(itemText<TraceBool<"bool b">>(std::uint8_t{2}), " bool b = false,");
}

TEST(TraceArgumentFormats, Strings) {
  EXPECT_EQ(itemText<TraceString<"std::string sval">>(std::string("BoardId0")), " std::string sval = 'BoardId0',");
  EXPECT_EQ(itemText<TraceString<"std::string sval">>(std::string()), " std::string sval = '',");
  // The explicit length of 5 puts the NUL inside the string; without it the literal would already
  // end at "ab" and the cut would go untested.
  EXPECT_EQ(itemText<TraceString<"std::string s">>(std::string("ab\0cd", 5)), " std::string s = 'ab',");
  EXPECT_EQ(itemText<TraceStableString<"std::string s">>(std::string("ab\0cd", 5)), " std::string s = 'ab',");
  std::stringstream stream;
  stream << "x=" << 4;
  EXPECT_EQ(itemText<TraceString<"std::stringstream ss">>(stream), " std::stringstream ss = 'x=4',");

  const char* text = "AI0";
  // The same pointer variable feeds the item and the expectation, as two equal literals need not
  // share an address.
  EXPECT_EQ(itemText<TraceCString<"const char* pcTarget">>(text),
            " const char* pcTarget = 'AI0' (" + addressText(text) + "),");
  EXPECT_EQ(itemText<TraceCString<"const char* pcTarget">>(static_cast<const char*>(nullptr)),
            " const char* pcTarget = *NA* (" + kNull + "),");
}

// Offers the two calls a node item needs, empty() and name(). A null text is an empty node and
// shows *NA*, whereas "" is a node with an empty name and shows nothing. The text is borrowed and
// must outlive the node.
struct FakeNode {
  const char* text;
  bool empty() const { return text == nullptr; }
  const char* name() const { return text; }
};

// Texts up to 15 characters (node names up to 39) are kept inside the
// record, longer ones apart; every text kind shows the whole text either
// way, cut only where a line ends (2047 characters).
TEST(TraceArgumentFormats, TextsOnBothSidesOfTheInlineLimit) {
  // One byte of the capacity is kept for the terminating NUL. At length 3000 the line fills up
  // inside the text, so the closing quote, the address and the comma are all lost, which the
  // substr calls reproduce.
  const std::size_t kLine = TraceLineBuffer::kCapacity - 1;
  for (const std::size_t length : {0u, 1u, 14u, 15u, 16u, 17u, 39u, 40u, 41u, 300u, 3000u}) {
    std::string text;
    // Cycling letters make a shifted or wrongly joined copy visible, which a single repeated
    // letter would hide.
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    const std::string quoted = "'" + text + "'";

    EXPECT_EQ(itemText<TraceCString<"const char* s">>(text.c_str()),
              (" const char* s = " + quoted + " (" + addressText(text.c_str()) + "),").substr(0, kLine))
        << length;
    EXPECT_EQ(itemText<TraceString<"std::string s">>(text), (" std::string s = " + quoted + ",").substr(0, kLine))
        << length;
    EXPECT_EQ(itemText<TraceStableString<"std::string s">>(text), (" std::string s = " + quoted + ",").substr(0, kLine))
        << length;
    // Node names carry neither quotes nor an address.
    EXPECT_EQ(itemText<TraceNode<"pugi::xml_node n">>(FakeNode{text.c_str()}),
              (" pugi::xml_node n = " + text + ",").substr(0, kLine))
        << length;
    std::stringstream stream;
    stream << text;
    EXPECT_EQ(itemText<TraceString<"std::stringstream ss">>(stream),
              (" std::stringstream ss = " + quoted + ",").substr(0, kLine))
        << length;

    // A buffer of exactly its bytes, no NUL after them: the copy stops at
    // its length (the asan tree sees any read past it).
    if (length == 0) continue;
    const std::unique_ptr<char[]> raw(new char[length]);
    std::memcpy(raw.get(), text.data(), length);
    const std::string head = " char* b = ";
    const std::string tail = " (" + addressText(raw.get()) + "),";
    EXPECT_EQ(itemText<TraceBytes<"char* b">>(traceBytes(raw.get(), length)), (head + quoted + tail).substr(0, kLine))
        << length;
    // One byte less than the buffer holds: the byte after the given length is a letter, not a NUL,
    // and must not appear. Length 0 is skipped above because length - 1 would wrap round to the
    // largest size_t.
    EXPECT_EQ(itemText<TraceBytes<"char* b">>(traceBytes(raw.get(), length - 1)),
              (head + "'" + text.substr(0, length - 1) + "'" + tail).substr(0, kLine))
        << length;
  }
}

// The text is copied when the scope is opened: a first message after the
// caller's buffer changed still shows the text the call was given.
TEST(TraceArgumentFormats, ACTextIsShownAsItWasOnEntry) {
  // One text on each side of the inline limit, 4 and 37 characters. They also differ from each
  // other, so the second entry line is not a repeat that writeMessage could count instead of
  // writing.
  for (const char* given : {"10 V", "a text longer than sixteen characters"}) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", given);
    using TextTrace = FunctionTraceScope<TraceCString<"const char* String">>;
    {
      korva_test::CapturedDevLog log(LogOnError);
      TextTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetText_Str", static_cast<const char*>(buffer));
      // Overwrites the text and its NUL before anything is logged, so a scope that read the buffer
      // late would show a run of x.
      std::memset(buffer, 'x', sizeof buffer - 1);
      KORVA_TRACE_LOG(trace, LogOnError, "refused");
      // Checked while the trace is still open, with the entry and its first message joined in one
      // line. A fatal assertion is needed because the next check indexes the first text.
      ASSERT_EQ(log.texts().size(), 1u);
      // Each item ends in its own comma, which is why one stands before the closing parenthesis.
      EXPECT_EQ(log.texts()[0], std::string("Entering SetText_Str( const char* String = '") + given + "' (" +
                                    addressText(buffer) + "),) : refused")
          << given;
    }
  }
}

TEST(TraceArgumentFormats, ByteBuffersStopAtTheirLength) {
  const char raw[4] = {'A', 'B', 'C', 'D'};  // no terminating NUL
  EXPECT_EQ(itemText<TraceBytes<"char* BinStream">>(traceBytes(raw, sizeof raw)),
            " char* BinStream = 'ABCD' (" + addressText(raw) + "),");
  const char withNul[4] = {'A', '\0', 'C', 'D'};
  EXPECT_EQ(itemText<TraceBytes<"char* b">>(traceBytes(withNul, 4)), " char* b = 'A' (" + addressText(withNul) + "),");
  // With a null pointer the length of 4 is ignored and nothing is read.
  EXPECT_EQ(itemText<TraceBytes<"char* b">>(traceBytes(nullptr, 4)), " char* b = *NA* (" + kNull + "),");
}

TEST(TraceArgumentFormats, PointersToValues) {
  int value = -7;
  EXPECT_EQ(itemText<TraceIntPtr<"int* Len">>(&value), " int* Len = -7 (" + addressText(&value) + "),");
  EXPECT_EQ(itemText<TraceIntPtr<"int* Len">>(static_cast<int*>(nullptr)), " int* Len = *NA* (" + kNull + "),");
  std::uint8_t small = 250;
  // The outer parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((itemText<TraceIntPtr<"uint8* p", std::uint8_t>>(&small)),
            " uint8* p = 250 (" + addressText(&small) + "),");
  std::uint32_t reg = 0xC0FFEEu;
  EXPECT_EQ(itemText<TraceHex32Ptr<"uint32* p">>(&reg), " uint32* p = 0x00C0FFEE (" + addressText(&reg) + "),");
  float span = 2.25f;
  EXPECT_EQ(itemText<TraceFloatPtr<"float* pAFSpan">>(&span),
            " float* pAFSpan = 2.250000 (" + addressText(&span) + "),");
  EXPECT_EQ(itemText<TraceFloatPtr<"float* pAFSpan">>(static_cast<float*>(nullptr)),
            " float* pAFSpan = *NA* (" + kNull + "),");
  std::uint64_t big = 42;
  EXPECT_EQ(itemText<TraceDec64Ptr<"uint64* p">>(&big), " uint64* p = 42 (" + addressText(&big) + "),");
}

TEST(TraceArgumentFormats, Addresses) {
  int value = 0;
  // The value is left out, so the space after the equals sign and the one before the parenthesis
  // meet as two.
  EXPECT_EQ(itemText<TraceAddressOnly<"int* data">>(&value), " int* data =  (" + addressText(&value) + "),");
  EXPECT_EQ(itemText<TraceAddressOnly<"int* data">>(static_cast<int*>(nullptr)), " int* data =  (" + kNull + "),");
  EXPECT_EQ(itemText<TraceAddress<"void* pDataAcq">>(&value), " void* pDataAcq = " + addressText(&value) + ",");
  // The doubled comma is part of a handle's expected form.
  EXPECT_EQ(itemText<TraceHandle<"ExcVals dac_a">>(static_cast<void*>(nullptr)), " ExcVals dac_a = " + kNull + ",,");
  // A made-up address that is never dereferenced; its sixteen significant digits show that the
  // upper half survives.
  const auto* high = reinterpret_cast<const void*>(std::uintptr_t{0xDEADBEEFCAFE0001ull});
  EXPECT_EQ(itemText<TraceHandle<"IfTEDSHWConnection connection">>(high),
            " IfTEDSHWConnection connection = 0xDEADBEEFCAFE0001,,");
}

TEST(TraceArgumentFormats, OpaqueNodesAndCommands) {
  EXPECT_EQ(itemText<TraceOpaque<"vector<int> vOtherBoards">>(std::vector<int>{}),
            " vector<int> vOtherBoards = {...},");
  EXPECT_EQ(itemText<TraceNode<"pugi::xml_node node">>(FakeNode{"Board"}), " pugi::xml_node node = Board,");
  EXPECT_EQ(itemText<TraceNode<"pugi::xml_node node">>(FakeNode{""}), " pugi::xml_node node = ,");
  EXPECT_EQ(itemText<TraceNode<"pugi::xml_node node">>(FakeNode{nullptr}), " pugi::xml_node node = *NA*,");
  // A command has no declaration in front, uses lower-case hex and ends in a comma and a space,
  // unlike the other items.
  EXPECT_EQ(itemText<TraceCommand>(0x7FFF1234), " UNKNOWN COMMAND (0x7fff1234), ");
}

// A scope gives back the copies that did not fit its record whether it
// wrote or not, whichever of its items made one (the asan tree's leak check
// sees one it keeps).
TEST(TraceArgumentFormats, LongCopiesAreGivenBackWhetherTheScopeWroteOrNot) {
  using TextsTrace = FunctionTraceScope<TraceCString<"const char* a">, TraceString<"std::string b">,
                                        TraceBytes<"char* c">, TraceNode<"pugi::xml_node n">>;
  const std::string shortText = "short";
  const std::string longText(100, 'q');
  // Each round makes exactly one item long. 100 characters exceed both inline limits, 15 and 39,
  // while "short" fits either.
  for (int longOne = 0; longOne < 4; ++longOne) {
    const std::string& a = longOne == 0 ? longText : shortText;
    const std::string& b = longOne == 1 ? longText : shortText;
    const std::string& c = longOne == 2 ? longText : shortText;
    const FakeNode n{(longOne == 3 ? longText : shortText).c_str()};
    for (const int level : {LogOnError, LogFuncCalls}) {
      korva_test::CapturedDevLog log(level);
      {
        // The inner block ends the scope before the log is examined, so its copies are released
        // and its exit line, if there is one, is already captured.
        TextsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "Texts", a.c_str(), b, traceBytes(c.data(), c.size()),
                         n);
      }
      if (level == LogOnError) {
        // At this level a scope without a message writes nothing, yet it has still made its long
        // copy and must release it.
        EXPECT_TRUE(log.texts().empty()) << longOne;
        continue;
      }
      // Here the entry line is written on construction with an empty message, so it ends right
      // after the colon and space.
      EXPECT_EQ(log.texts(),
                (std::vector<std::string>{"Entering Texts( const char* a = '" + a + "' (" + addressText(a.c_str()) +
                                              "), std::string b = '" + b + "', char* c = '" + c + "' (" +
                                              addressText(c.data()) + "), pugi::xml_node n = " + n.text + ",) : ",
                                          "... exiting Texts."}))
          << longOne;
    }
  }
}

}  // namespace
