// Block expansion and the structural merge of description fragments.
#include <gtest/gtest.h>

#include "ApiLog.h"
#include "XMLMerge.h"
#include "korva_test/captured_dev_log.h"
#include "xpugi/serialize.h"

namespace {

// These tests cover the expansion of elements with a BlockCnt into numbered copies, and the merge
// of a general and a subtype fragment into one Properties document. Two helpers parse literal
// strings, run one step and serialise the result, so a case is just input and expected text.
// Expansion works in place and must return true even when a block is dropped or an offset is
// refused. The tests for bad input read the captured log as well.
std::string expandedBlocks(const std::string& text) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(text.c_str())) << text;
  EXPECT_TRUE(expandBlockCnt(document.document_element()));
  return xpugi::toString(document.document_element(), false);
}

// Copies come out highest index first: BlockStart 5 with BlockCnt 2 gives Chan6, then Chan5. The
// relative index counts from 0 whatever the start, so with BlockStart 1 the copy Ch2 has relative
// index 1 and its attribute becomes Ch2_1.
TEST(XmlBlockExpansion, CopiesNamesAndIndices) {
  // BlockSuffix='true' appends the index to a child's name, or the relative index if
  // BlockRelativeIndex is set too; the marker attributes vanish even when the value is FALSE.
  // Counts of 0, -1 and x remove the element, while an empty BlockCnt leaves it untouched,
  // attribute included.
  const struct {
    std::string block;
    std::string expected;
  } cases[] = {
      {"<R><Chan BlockCnt='3'/></R>", "<R><Chan2/><Chan1/><Chan0/></R>"},
      {"<R><Chan BlockStart='5' BlockCnt='2'/><After/></R>", "<R><Chan6/><Chan5/><After/></R>"},
      {"<R><Ch BlockStart='1' BlockCnt='2' n='Ch[BlockIndex]_[BlockRelativeIndex]'/></R>",
       "<R><Ch2 n=\"Ch2_1\"/><Ch1 n=\"Ch1_0\"/></R>"},
      {"<R><C BlockStart='1' BlockCnt='2'><Gain BlockSuffix='true'/><Off BlockSuffix='true' "
       "BlockRelativeIndex='true'/><Keep BlockSuffix='FALSE'/></C></R>",
       "<R><C2><Gain2/><Off1/><Keep/></C2><C1><Gain1/><Off0/><Keep/></C1></R>"},
      {"<R><C BlockStart='3' BlockCnt='1'><N>Chan$(BlockIndex+2)</N><M>Chan$(BlockIndex-4)</M>"
       "<T>x Chan$(BlockIndex+1)</T><U>$BlockIndex/$BlockRelativeIndex</U></C></R>",
       "<R><C3><N>Chan5</N><M>Chan-1</M><T>x Chan$(BlockIndex+1)</T><U>3/0</U></C3></R>"},
      // An index only deep inside the block, and a block without any.
      {"<R><C BlockCnt='2'><G><H/><H v='[BlockIndex]'/></G></C></R>",
       "<R><C1><G><H/><H v=\"1\"/></G></C1><C0><G><H/><H v=\"0\"/></G></C0></R>"},
      {"<R><C BlockCnt='2'><G v='x'>t</G></C></R>", "<R><C1><G v=\"x\">t</G></C1><C0><G v=\"x\">t</G></C0></R>"},
      {"<R><Out BlockCnt='2'><In BlockCnt='2'/></Out></R>",
       "<R><Out1><In1/><In0/></Out1><Out0><In1/><In0/></Out0></R>"},
      {"<R><A BlockCnt='0'/><B BlockCnt='-1'/><C BlockCnt='x'/><D BlockCnt=''/><E/></R>",
       "<R><D BlockCnt=\"\"/><E/></R>"},
  };
  for (const auto& c : cases) EXPECT_EQ(expandedBlocks(c.block), c.expected) << c.block;
}

TEST(XmlBlockExpansion, OutOfRangeCountsAndOffsetsAreLoggedNotExpanded) {
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(expandedBlocks("<R><Chan BlockCnt='999999'/><Next/></R>"), "<R><Next/></R>");
  EXPECT_NE(log.all().find("BlockCnt 999999 of Chan is above 1024"), std::string::npos) << log.all();
  // 4294967296 does not fit a 32-bit int, so that placeholder stays as text, while 2147483647 plus
  // index 0 just fits and is replaced.
  EXPECT_EQ(expandedBlocks("<R><C BlockCnt='1'><N>Chan$(BlockIndex+4294967296)</N><M>X$(BlockIndex+2147483647)</M>"
                           "</C></R>"),
            "<R><C0><N>Chan$(BlockIndex+4294967296)</N><M>X2147483647</M></C0></R>");
  // The same offset with index 1 would make 2147483648, one past the largest 32-bit int, so the
  // sum is refused and the text stays.
  EXPECT_EQ(expandedBlocks("<R><C BlockStart='1' BlockCnt='1'><M>X$(BlockIndex+2147483647)</M></C></R>"),
            "<R><C1><M>X$(BlockIndex+2147483647)</M></C1></R>");
  // Long names are kept whole.
  const std::string name(300, 'N');
  EXPECT_EQ(expandedBlocks("<R><" + name + " BlockStart='12' BlockCnt='1'/></R>"), "<R><" + name + "12/></R>");
}

std::string mergedFragments(const char* general, const char* subtype) {
  pugi::xml_document base, override;
  EXPECT_TRUE(base.load_string(general));
  EXPECT_TRUE(override.load_string(subtype));
  // The value returned by the merge is a temporary that lasts until the end of this full
  // expression, so toString has built its string before it is destroyed.
  return xpugi::toString(*mergeAllToDocument(base.document_element(), override.document_element()), false);
}

// Text and comments directly below the general root are dropped, and the result root is Properties
// whatever the inputs' roots are called. Both subtype Ranges with Unit V land on the one general
// Range in turn, so Max goes from 1 to 2 to 3, and the Old attribute the subtype lacks is gone.
// Repeated Ch elements without attributes pair by position and are marked __merged, which keeps
// the second from overriding the first again.
TEST(XmlMergeFragments, PairsAndOverrides) {
  const struct {
    const char* general;
    const char* subtype;
    const char* expected;
  } cases[] = {
      {"<G>text<A/><!--c--><B x='1'/></G>", "<S/>", "<Properties><A/><B x=\"1\"/></Properties>"},
      {"<G><Range Unit='V' Old='o'><Max>1</Max></Range></G>",
       "<S><Range Unit='V'><Max>2</Max></Range><Range Unit='V'><Max>3</Max></Range></S>",
       "<Properties><Range Unit=\"V\"><Max>3</Max></Range></Properties>"},
      {"<G><P><A>1</A></P></G>", "<S><Q/></S>", "<Properties><P><A>1</A></P><Q/></Properties>"},
      {"<G><AI><Gain>1</Gain><Sub><X>1</X></Sub></AI></G>", "<S><AI><Gain>2</Gain><Sub><X>2</X></Sub></AI></S>",
       "<Properties><AI><Gain>2</Gain><Sub><X>2</X></Sub></AI></Properties>"},
      {"<G><L><Ch><V>0</V><D><x/></D></Ch><Ch><V>1</V><D><x/></D></Ch><Ch><V>2</V><D><x/></D></Ch></L></G>",
       "<S><L><Ch><V>a</V><D><y/></D></Ch><Ch><V>b</V><D><y/></D></Ch><Ch><V>c</V><D><y/></D></Ch></L></S>",
       "<Properties><L>"
       "<Ch __merged=\"true\"><V>a</V><D><y/></D></Ch>"
       "<Ch __merged=\"true\"><V>b</V><D><y/></D></Ch>"
       "<Ch __merged=\"true\"><V>c</V><D><y/></D></Ch>"
       "</L></Properties>"},
      // Paired by position, a leaf group overrides a leaf group too.
      {"<G><L><Ch><D><x/></D></Ch><Ch><V>1</V></Ch></L></G>", "<S><L><Ch><D><y/></D></Ch><Ch><V>b</V></Ch></L></S>",
       "<Properties><L><Ch __merged=\"true\"><D><y/></D></Ch><Ch __merged=\"true\"><V>b</V></Ch></L></Properties>"},
  };
  for (const auto& c : cases) EXPECT_EQ(mergedFragments(c.general, c.subtype), c.expected) << c.general;
}

// Null nodes must be reported in the log and leave the parent without children, rather than fail.
TEST(XmlMergeFragments, MissingInputsAreLogged) {
  // The capture has to exist before the calls below, as it is what collects their messages.
  korva_test::CapturedDevLog log(LogOnError);
  pugi::xml_document document;
  pugi::xml_node parent = document.append_child("P");
  mergeNodes(xpugi::xml_element(), xpugi::xml_element(), parent);
  pugi::xml_node empty;
  replaceGeneralNode(empty, parent);
  EXPECT_FALSE(parent.first_child());
  EXPECT_NE(log.all().find("Neither Base nor OverrideNode given"), std::string::npos);
  // The message carries the entry of the traced merge step in front of it.
  EXPECT_NE(log.all().find("mergeNodes"), std::string::npos) << log.all();
  // This text comes from the null check on the nodes given to replaceGeneralNode, so both calls
  // must have logged.
  EXPECT_NE(log.all().find("pResultNode == NULL || pOverrideNode == NULL"), std::string::npos);
}

}  // namespace
