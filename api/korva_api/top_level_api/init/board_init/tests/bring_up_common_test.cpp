// The shared bring-up steps: the LM73 alert pin, the control register 0x140
// and the board RAM partition of the property document.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BringUpCommon.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;
using i2c_test::BusCase;

using BringUpCommonTest = BringUpFixture;

// Both cases expect one bus selection, 0x4000000, even though the silent sensor makes the write go
// through several attempts. The selection is made once before the write and not repeated for each
// attempt. A refused address byte leaves the bus log empty.
TEST_F(BringUpCommonTest, TheLm73AlertPinIsDisabledOnTheBaseBoardBus) {
  const BusCase cases[] = {
      {"configuration register 1 = 0x50 at write address 0x92",
       [] { return bic::initDisableLM73AlertPin(0); },
       nullptr,
       {},
       ERR_NONE,
       "S 92 01 50 P",
       {0x4000000},
       nullptr},
      {"a silent sensor: 776 after the write's attempts",
       [] { return bic::initDisableLM73AlertPin(0); },
       [](const BusByte& b) { return b.start && b.byte == 0x92; },
       {},
       ERR_SET_VALUE,
       "",
       {0x4000000},
       nullptr},
  };
  for (const BusCase& c : cases) expectBusCase(c);
}

TEST_F(BringUpCommonTest, AFailedBusSelectionStillWritesTheSensor) {
  // The five refusals are all spent on the selection, which goes through the board driver. The
  // sensor bytes travel over the recording bus and so still get through.
  boards[0]->failNextCalls(KORVA_BAR_SET, 5);  // every write of the one selection
  // The selection's failure is kept as the result although the sensor write after it succeeds. A
  // caller therefore can't read this code as proof that the sensor was left alone.
  EXPECT_EQ(bic::initDisableLM73AlertPin(0), ERR_SET_VALUE);
  EXPECT_EQ(bus->log(), "S 92 01 50 P");
}

TEST_F(BringUpCommonTest, TheControlRegisterGetsBit20AndTheBoardSettles) {
  bic::initControlRegister140(0);
  // Comparing the whole vector proves two things: exactly one write reaches the register, and its
  // value is bit 20 alone (1 << 20 = 0x100000).
  EXPECT_EQ(bar1Writes(0x140), std::vector<std::uint32_t>{0x100000});
  EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{75});
}

TEST_F(BringUpCommonTest, ARefusedControlRegisterWriteIsLogged) {
  // The capture has to exist before the call, because the log is where this test looks for the
  // failure.
  korva_test::CapturedDevLog log(LogOnError);
  boards[0]->failCall(KORVA_BAR_SET);
  bic::initControlRegister140(0);
  int reports = 0;
  // Each comparison adds 0 or 1, so a record counts only if it names both the register and the
  // error. The total must be exactly 1, so a second report of the same failure would also fail the
  // test.
  for (const korva_test::LogRecord& record : log.recordsAt(SpdLevel::err))
    reports += record.text.find("control register 0x140") != std::string::npos &&
               record.text.find("ERR_SET_VALUE") != std::string::npos;
  EXPECT_EQ(reports, 1) << log.all();
  EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{75}) << "the wait follows all the same";
}

// The address argument is inserted as raw markup, so it can be a child element or empty. Empty
// attributes still give well-formed XML: fifo("A", "", "") returns "<A ></A>".
std::string fifo(const std::string& name, const std::string& attributes, const std::string& address) {
  return "<" + name + " " + attributes + ">" + address + "</" + name + ">";
}

TEST_F(BringUpCommonTest, RamPartitionEntriesReachTheDriverInDocumentOrder) {
  const std::string valid0 = fifo("BoardRamFifo0", "FPGAIndex='0'", "<BufferAddress Start='00000000' End='00FFFFFF'/>");
  // Addresses are read as hexadecimal with or without a prefix, so '10' is expected as 0x10. An
  // End of '100000000' needs 33 bits and makes its entry invalid. In the case with several
  // partitions, the one nested in Other and the second direct one both hold valid0, so a request
  // for FPGA 0 would show that the wrong partition was read.
  const struct Case {
    const char* name;
    const char* acqProp;  // nullptr: no property document at all
    std::string partition;
    std::vector<RamPartitionRequest> sent;
  } cases[] = {
      {"no property document", nullptr, "", {}},
      {"no partition element", "", "", {}},
      {"a partition without entries", "", "<BoardRamPartition/>", {}},
      {"the first partition of the acquisition properties",
       "",
       "<Other><BoardRamPartition>" + valid0 + "</BoardRamPartition></Other><BoardRamPartition>" +
           fifo("BoardRamFifo1", "FPGAIndex='1'", "<BufferAddress Start='10' End='1F'/>") +
           "</BoardRamPartition><BoardRamPartition>" + valid0 + "</BoardRamPartition>",
       {{1, 0x10, 0x1F}}},
      {"names in any case, document order",
       "",
       "<BoardRamPartition>" +
           fifo("boardramfifo", "FPGAIndex='1'", "<BufferAddress Start='01000000' End='01FFFFFF'/>") + valid0 +
           "</BoardRamPartition>",
       {{1, 0x01000000, 0x01FFFFFF}, {0, 0, 0x00FFFFFF}}},
      {"any name that begins with BoardRamFifo",
       "",
       "<BoardRamPartition>" + fifo("BoardRamFifoExtra", "FPGAIndex='2'", "<BufferAddress Start='10' End='1F'/>") +
           "</BoardRamPartition>",
       {{2, 0x10, 0x1F}}},
      {"white space and a 0x prefix before the digits",
       "",
       "<BoardRamPartition>" + fifo("BoardRamFifo0", "FPGAIndex='3'", "<BufferAddress Start=' 0x20' End='\t2f'/>") +
           "</BoardRamPartition>",
       {{3, 0x20, 0x2F}}},
      {"invalid entries are skipped",
       "",
       "<BoardRamPartition>" + fifo("BoardRamFifo1", "FPGAIndex='1'", "<BufferAddress Start='zz' End='1F'/>") +
           fifo("BoardRamFifo2", "FPGAIndex='1'", "<BufferAddress Start='0' End='100000000'/>") +
           fifo("BoardRamFifo3", "", "<BufferAddress Start='0' End='1'/>") +
           fifo("BoardRamFifo4", "FPGAIndex='1'", "<BufferAddress Start='0'/>") +
           fifo("BoardRamFifo5", "FPGAIndex='1'", "") +
           fifo("RamFifo6", "FPGAIndex='1'", "<BufferAddress Start='0' End='1'/>") + valid0 + "</BoardRamPartition>",
       {{0, 0, 0x00FFFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null acqProp removes the document altogether, while an empty string still builds one
    // around the partition text. The first two cases differ only in this.
    if (c.acqProp)
      describeAcquisition(c.acqProp + c.partition);
    else
      documents(0).setPropertiesXML(nullptr);
    // The board model keeps its requests from case to case. Without clearing them, a case that
    // expects nothing would still see the entries sent by an earlier one.
    boards[0]->clearRequests();
    // Every case expects success, including those that send nothing and the one that skips six
    // malformed entries. Bad or absent document data isn't an error of this step.
    EXPECT_EQ(bic::initBoardRamPartition(0), ERR_NONE);
    EXPECT_EQ(ramPartitionRequests(), c.sent);
  }
}

TEST_F(BringUpCommonTest, ARefusedRamPartitionEntryDoesNotStopTheNext) {
  describeAcquisition(
      "<BoardRamPartition>" + fifo("BoardRamFifo0", "FPGAIndex='0'", "<BufferAddress Start='0' End='FF'/>") +
      fifo("BoardRamFifo1", "FPGAIndex='1'", "<BufferAddress Start='100' End='1FF'/>") + "</BoardRamPartition>");
  // Only the first request is refused, so the second entry succeeds and can't be the source of the
  // error expected below.
  boards[0]->failNextCalls(KORVA_AVALON_SET_RAM_PARTITION, 1);
  EXPECT_EQ(bic::initBoardRamPartition(0), ERR_INVALID_IOCTL);
  // The model records a request even when it refuses it, so both entries appear. The later success
  // doesn't clear the first entry's error from the result.
  EXPECT_EQ(ramPartitionRequests(), (std::vector<RamPartitionRequest>{{0, 0, 0xFF}, {1, 0x100, 0x1FF}}));
}

}  // namespace
}  // namespace board_init_test
