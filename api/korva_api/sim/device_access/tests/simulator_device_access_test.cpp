// The simulator's table of device-access mode 0: each operation reaches
// the installed simulator entries with its arguments, and the installation
// keeps the entries and takes them out again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "DevAccess.h"
#include "DevAccessTable.h"
#include "dev_access_cases.h"
#include "korva_core/Seam.h"
#include "sim_device_access/SimulatorDeviceAccess.h"

using namespace korva_test;

namespace {

// The text of one argument in a recorded call: handles and flags as numbers.
template <class T>
std::string argumentText(const T& value) {
  // A handle is a pointer, so reinterpret_cast<plat::HANDLE>(3) is written as "3". In the other
  // branch the unary plus promotes small types to int: true becomes "1" and the byte 0x5C becomes
  // "92", not a character.
  if constexpr (std::is_pointer_v<T>)
    return std::to_string(reinterpret_cast<std::uintptr_t>(value));
  else
    return std::to_string(+value);
}

// Simulator entries that answer `answer` and remember the last entry called
// (`last`) and every call with its arguments (`calls`, "name(1,2);...").
class RecordingSim : public IfSimDeviceEntries {
 public:
  std::string last;
  std::string calls;
  // Every entry returns this value through note, so a test can change it after installation and
  // the next call already answers it.
  std::int32_t answer = ApiSuccess;
  // The recorded text of "canwrite" has just the handle and the channel, so the frame is kept
  // whole here for tests that look into its words.
  CanTxFrame lastFrame;
  template <class... Args>
  std::int32_t note(const char* name, const Args&... args) {
    // The call is recorded before the answer is returned, so an entry that answers a failure still
    // shows up in the record.
    last = name;
    std::string call = name;
    call += '(';
    ((call += argumentText(args) + ','), ...);
    // The fold leaves a comma after the last argument: "open(" grows to "open(6," and loses the
    // comma here, before the closing bracket makes it "open(6)". Without arguments there is no
    // comma to remove.
    if (call.back() == ',') call.pop_back();
    // A separator is added only after an earlier call, so one operation that calls two entries
    // reads "setprop(3,2);configure(3,2,10,20,30,1,2)".
    calls += (calls.empty() ? "" : ";") + call + ')';
    return answer;
  }
  std::int32_t SimDevDeviceOpen(int n) override { return note("open", n); }
  std::int32_t SimDevDeviceClose(plat::HANDLE h) override { return note("close", h); }
  std::int32_t SimDevAcqStart(plat::HANDLE h) override { return note("acqstart", h); }
  std::int32_t SimDevFinishAcqStop(plat::HANDLE h) override { return note("finish", h); }
  std::int32_t SimDevDmaOpen(plat::HANDLE h, int b) override { return note("dmaopen", h, b); }
  std::int32_t SimDevDmaStart(plat::HANDLE h, int b) override { return note("dmastart", h, b); }
  std::int32_t SimDevDmaClose(plat::HANDLE h, int b) override { return note("dmaclose", h, b); }
  std::int32_t SimDevDmaBufferInit(plat::HANDLE h, int b, std::uint64_t a, std::uint32_t scan, std::uint32_t block,
                                   std::uint32_t count) override {
    return note("bufferinit", h, b, a, scan, block, count);
  }
  // The address is written whatever `answer` is. This lets a test show that the table holds the
  // value back when the entry fails.
  std::int32_t SimDevDmaBufferGet(plat::HANDLE h, int b, std::uint64_t* a, std::uint32_t*, std::uint32_t*,
                                  std::uint32_t*) override {
    *a = 0x1234;
    // Output pointers are left out of the recorded text, here and in the other entries, because
    // their addresses differ from run to run.
    return note("bufferget", h, b);
  }
  std::int32_t SimDevGetAvailSampleCount(plat::HANDLE h, int b, std::uint32_t*) override { return note("avail", h, b); }
  std::int32_t SimDevWaitAvailSampleCount(plat::HANDLE h, int b, std::uint32_t*) override { return note("wait", h, b); }
  std::int32_t SimDevSetFreeSampleCount(plat::HANDLE h, int b, std::uint32_t n) override {
    return note("free", h, b, n);
  }
  std::int32_t SimDevGetCurrentStartPos(plat::HANDLE h, int b, std::uint64_t*) override {
    return note("startpos", h, b);
  }
  std::int32_t SimDevGetBufferFreeMem(plat::HANDLE h, int b, std::uint32_t*) override { return note("freemem", h, b); }
  std::int32_t SimDevWaitBufferFreeMem(plat::HANDLE h, int b, std::uint32_t*) override {
    return note("waitfree", h, b);
  }
  std::int32_t SimDevGetBufferCommitSamples(plat::HANDLE h, int b, std::uint32_t n) override {
    return note("commit", h, b, n);
  }
  std::int32_t SimDevGetBoardFreeMem(plat::HANDLE h, int b, std::uint32_t*) override { return note("boardfree", h, b); }
  std::int32_t SimDevGetBoardMemSize(plat::HANDLE h, int b, std::uint32_t*) override { return note("boardsize", h, b); }
  // The value is stored without a null check and whatever the answer, so a test must pass a real
  // variable to DevRegisterRead.
  std::int32_t SimDevRegisterRead(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t* d) override {
    *d = 0x5A5A;
    return note("regread", h, bar, offset);
  }
  std::int32_t SimDevRegisterWrite(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t d) override {
    return note("regwrite", h, bar, offset, d);
  }
  // The entry is never told about START, so the text shows the handle and STOP: "i2cread(3,1)" is
  // a read that ends with STOP.
  std::int32_t SimDevReadByteI2C(plat::HANDLE h, bool stop, std::uint8_t* b) override {
    *b = 0x42;
    return note("i2cread", h, stop);
  }
  std::int32_t SimDevWriteByteI2C(plat::HANDLE h, bool start, bool stop, std::uint8_t b) override {
    return note("i2cwrite", h, start, stop, b);
  }
  std::int32_t SimDevCanWrite(plat::HANDLE h, std::uint32_t asyncChannel, const CanTxFrame& f) override {
    lastFrame = f;
    return note("canwrite", h, asyncChannel);
  }
  std::int32_t SimDevAsyncOk(plat::HANDLE h) override { return note("asyncok", h); }
  // The nine frames reported here exceed the limit of 5 that one test gives _async_read, which
  // makes the cut visible.
  std::int32_t SimDevAsyncRead(plat::HANDLE h, std::uint32_t engine, std::uint32_t* first,
                               std::uint32_t* count) override {
    *first = 3;
    *count = 9;
    return note("asyncread", h, engine);
  }
  std::int32_t SimDevAsyncSetFreeSampleCount(plat::HANDLE h, std::uint32_t engine, std::uint32_t n) override {
    return note("consume", h, engine, n);
  }
  std::int32_t SimDevInitDma(plat::HANDLE h, std::uint32_t engine, std::uint64_t a, std::uint32_t bytes,
                             std::uint32_t count) override {
    return note("initdma", h, engine, a, bytes, count);
  }
  std::int32_t SimDevSetUartBackend(plat::HANDLE h, std::uint32_t engine) override {
    return note("uartengine", h, engine);
  }
  std::int32_t SimDevInitTxBuffer(plat::HANDLE h, int channel, std::uint64_t a, std::uint32_t bytes,
                                  std::uint32_t count) override {
    return note("inittx", h, channel, a, bytes, count);
  }
  // The settings block is not recorded. Its values show up in the "configure" call that follows
  // when this one answers 512.
  std::int32_t SimDevSetPropPxiCan(plat::HANDLE h, int channel, const BOARD_CAN_CHANNEL_PROP_EX&) override {
    return note("setprop", h, channel);
  }
  std::int32_t SimDevConfigureCanChannel(plat::HANDLE h, int channel, std::uint8_t cnf1, std::uint8_t cnf2,
                                         std::uint8_t cnf3, std::uint8_t flag1, std::uint32_t mode) override {
    return note("configure", h, channel, cnf1, cnf2, cnf3, flag1, mode);
  }
  std::int32_t SimDevStartPxiCan(plat::HANDLE h, int channel) override { return note("canstart", h, channel); }
  std::int32_t SimDevStopPxiCan(plat::HANDLE h, int channel) override { return note("canstop", h, channel); }
  std::int32_t SimDevStartDmaUart(plat::HANDLE h, std::uint32_t asyncChannel) override {
    return note("uartstart", h, asyncChannel);
  }
  std::int32_t SimDevCanTxCommitFrames(plat::HANDLE h, int channel, std::uint32_t n) override {
    return note("txcommit", h, channel, n);
  }
  std::int32_t SimDevCanTxGetFramesBuffAvail(plat::HANDLE h, int channel, std::uint32_t*) override {
    return note("txavail", h, channel);
  }
  std::int32_t SimDevCanTxGetWritePtr(plat::HANDLE h, int channel, std::uint64_t*) override {
    return note("txptr", h, channel);
  }
};

// Recording entries installed behind mode 0, the board records fresh.
class SimulatorDeviceAccessTest : public ::testing::Test {
 protected:
  // The entries are installed before the mode is selected, so mode 0 has its table from the moment
  // it is in use.
  void SetUp() override {
    // The board records are global. A handle that one test stores, such as the one for board 4,
    // would otherwise still be there for the next.
    for (auto& record : g_boardProps) initBoardProp(nullptr, record);
    // Before "::" the compiler looks only for namespaces and types, so `sim::` is the namespace
    // although the fixture has a member `sim`, which is the argument.
    sim::installSimulatorDeviceAccess(sim);
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  }
  // The steps of SetUp are undone in reverse: the mode leaves the simulator first, and then its
  // table and entries are taken out.
  void TearDown() override {
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    sim::installSimulatorDeviceAccess(nullptr);
    for (auto& record : g_boardProps) initBoardProp(nullptr, record);
  }
  // GoogleTest builds a new fixture for each test, so every test starts with empty records and the
  // answer 512. The installation shares this object, and changes made through `sim` take effect at
  // once.
  std::shared_ptr<RecordingSim> sim = std::make_shared<RecordingSim>();
};

// The outputs are copied only on 512; the engines' open and the CAN
// settings go through the entries that check and configure.
TEST_F(SimulatorDeviceAccessTest, TheOperationsGoThroughTheInstalledEntries) {
  // The handle is just a number here: the recording entries print it and never follow it.
  plat::HANDLE h = reinterpret_cast<plat::HANDLE>(1);
  std::uint32_t data = 0;
  EXPECT_EQ(DevRegisterRead(h, 1, 0, &data), ApiSuccess);
  EXPECT_EQ(data, 0x5A5Au);
  EXPECT_EQ(sim->last, "regread");
  std::uint64_t address = 0;
  // Null for the three sizes is allowed, because the table copies only the outputs the caller
  // asked for.
  EXPECT_EQ(devDmaBufferGet(h, 0, &address, nullptr, nullptr, nullptr), ApiSuccess);
  EXPECT_EQ(address, 0x1234u);
  sim->answer = ApiFailed;
  // The address still holds 0x1234 from the call before. Without this reset the check below could
  // not tell a copied value from an old one.
  address = 0;
  EXPECT_EQ(devDmaBufferGet(h, 0, &address, nullptr, nullptr, nullptr), ApiFailed);
  EXPECT_EQ(address, 0u) << "outputs are copied only on 512";
  sim->answer = ApiSuccess;

  std::uint32_t first = 0, count = 0;
  // The entry reports frame 3 and a count of 9; the limit of 5 shortens the count and leaves the
  // first frame alone.
  EXPECT_EQ(_async_read(h, 0, &first, &count, 5), ApiSuccess);
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(DevOpenPxiCan(h, 0), ApiSuccess);
  EXPECT_EQ(sim->last, "asyncok");

  CanFrameFields frame;
  frame.port = 1;
  frame.id = 0x123;
  frame.length = 2;
  frame.data[0] = 0xAB;
  EXPECT_EQ(DevCanWrite(h, 0, true, frame), ApiSuccess);
  // The identifier is expected from bit 18 up: 0x123 shifted by 18 is 0x048C0000.
  EXPECT_EQ(sim->lastFrame.word(0), 0x123u << 18);
  // The length 2 is expected from bit 24 up, which together with bit 29 makes 0x22000000.
  EXPECT_EQ(sim->lastFrame.word(4), (1u << 29) | (2u << 24));
  EXPECT_EQ(sim->lastFrame.bytes[20], 1);

  BOARD_CAN_CHANNEL_PROP_EX settings;
  settings.Mode = 2;
  EXPECT_EQ(DevSetPropPxiCan(h, 0, 1, settings), ApiSuccess);
  // "configure" is the second of two entries, so seeing it last also shows that keeping the
  // settings answered 512 first.
  EXPECT_EQ(sim->last, "configure");
  // Entries that do not reach the simulator answer without it.
  sim->last.clear();
  EXPECT_EQ(DevPrepareAcqStop(h), ApiSuccess);
  // The text starts as "x" so that the check below can see it being emptied, although no entry is
  // called for the driver version.
  std::string text = "x";
  EXPECT_EQ(DevGetDriverVersion(h, text), ApiSuccess);
  EXPECT_EQ(text, "");
  EXPECT_EQ(sim->last, "");
}

// In simulator mode each operation calls its simulator entry with the
// operation's arguments (the operations by board index with the handle in
// the board's record) and answers what the entry answered; the operations
// the simulator has no entry for answer 512 and call none.
TEST_F(SimulatorDeviceAccessTest, EachOperationCallsItsEntryWithTheArguments) {
  // The two handles differ on purpose: 3 in a recorded call means the handle argument was used,
  // while 5 means it was looked up in the record of board 4.
  const plat::HANDLE h = reinterpret_cast<plat::HANDLE>(3);
  g_boardProps[4].hDevice = reinterpret_cast<plat::HANDLE>(5);  // a simulated board holds its index + 1
  std::uint32_t word = 0, count = 0;
  std::uint64_t wide = 0;
  std::uint8_t byte = 0;
  std::string text;
  BOARD_PROP record;

  // The operations are stored as lambdas so that each can run once per answer. An empty `calls`
  // means the simulator must not be reached, and then `result` is the expected answer, whatever
  // the entries are set to return.
  const struct Case {
    const char* operation;
    std::function<std::int32_t()> call;
    const char* calls;                 // the entries called, with their arguments
    std::int32_t result = ApiSuccess;  // when no entry is called
  } cases[] = {
      {"DevDeviceOpen", [&] { return DevDeviceOpen(6, "", record); }, "open(6)"},
      {"DevDeviceClose", [&] { return DevDeviceClose(h); }, "close(3)"},
      {"DevAcqStart", [&] { return DevAcqStart(h); }, "acqstart(3)"},
      {"DevPrepareAcqStop", [&] { return DevPrepareAcqStop(h); }, ""},
      {"DevFinishAcqStop", [&] { return DevFinishAcqStop(h); }, "finish(3)"},
      {"DevDmaOpen", [&] { return DevDmaOpen(h, 1); }, "dmaopen(3,1)"},
      {"DevDmaStart", [&] { return DevDmaStart(h, 1); }, "dmastart(3,1)"},
      {"DevDmaClose", [&] { return DevDmaClose(h, 0); }, "dmaclose(3,0)"},
      {"DevClearBufferError", [&] { return DevClearBufferError(h, 1); }, ""},
      {"devDmaBufferInit", [&] { return devDmaBufferInit(h, 1, 0x4000, 16, 32, 8); }, "bufferinit(3,1,16384,16,32,8)"},
      {"devDmaBufferGet", [&] { return devDmaBufferGet(h, 1, &wide, &word, nullptr, nullptr); }, "bufferget(3,1)"},
      {"devDmaBufferSize", [&] { return devDmaBufferSize(h, 1, &word); }, ""},
      {"DevGetAvailSampleCount", [&] { return DevGetAvailSampleCount(4, 1, &word); }, "avail(5,1)"},
      {"DevWaitAvailSampleCount", [&] { return DevWaitAvailSampleCount(4, 0, &word); }, "wait(5,0)"},
      {"DevSetFreeSampleCount", [&] { return DevSetFreeSampleCount(h, 1, 77); }, "free(3,1,77)"},
      {"DevGetCurrentStartPos", [&] { return DevGetCurrentStartPos(h, 0, &wide); }, "startpos(3,0)"},
      {"DevGetBufferFreeMem", [&] { return DevGetBufferFreeMem(4, 1, &word); }, "freemem(5,1)"},
      {"DevWaitBufferFreeMem", [&] { return DevWaitBufferFreeMem(4, 1, &word); }, "waitfree(5,1)"},
      {"DevGetBufferCommitSamples", [&] { return DevGetBufferCommitSamples(4, 0, 12); }, "commit(5,0,12)"},
      {"DevGetBoardFreeMem", [&] { return DevGetBoardFreeMem(4, 1, &word); }, "boardfree(5,1)"},
      {"DevGetBoardMemSize", [&] { return DevGetBoardMemSize(4, 0, &word); }, "boardsize(5,0)"},
      {"DevRegisterRead", [&] { return DevRegisterRead(h, 1, 0x40, &word); }, "regread(3,1,64)"},
      {"DevRegisterWrite", [&] { return DevRegisterWrite(h, 1, 0x44, 0xABCDu); }, "regwrite(3,1,68,43981)"},
      {"DevRegisterWrite (byte)", [&] { return DevRegisterWrite(h, 0, 0x48, std::uint8_t{0xAB}); },
       "regwrite(3,0,72,171)"},
      {"DevReadByteI2C", [&] { return DevReadByteI2C(h, &byte, false, true); }, "i2cread(3,1)"},
      {"DevReadByteI2C with START", [&] { return DevReadByteI2C(h, &byte, true, false); }, "", ApiInvalidValue},
      {"DevWriteByteI2C", [&] { return DevWriteByteI2C(h, 0x5C, true, false); }, "i2cwrite(3,1,0,92)"},
      {"DevWriteByteI2C with START and STOP", [&] { return DevWriteByteI2C(h, 0x5C, true, true); }, "",
       ApiInvalidValue},
      {"DevGetDriverVersion", [&] { return DevGetDriverVersion(h, text); }, ""},
      {"DevSetRamPartition", [&] { return DevSetRamPartition(h, 0, 0, 1); }, ""},
      {"devInitDma", [&] { return devInitDma(h, 1, frameMemory(4)); }, "initdma(3,1,65536,16,8)"},
      {"devInitDma, frame too large", [&] { return devInitDma(h, 1, frameMemory(0x40000000)); }, "", ApiInvalidValue},
      {"DevSetPXICanNumberOfChannels", [&] { return DevSetPXICanNumberOfChannels(h, 1, 4); }, ""},
      {"DevSetPXIUARTBackend", [&] { return DevSetPXIUARTBackend(h, 1); }, "uartengine(3,1)"},
      {"DevOpenPxiCan", [&] { return DevOpenPxiCan(h, 1); }, "asyncok(3)"},
      {"DevClosePxiCan", [&] { return DevClosePxiCan(h, 1); }, "asyncok(3)"},
      {"DevSetPropPxiCan", [&] { return DevSetPropPxiCan(h, 1, 2, canSettings(2)); },
       "setprop(3,2);configure(3,2,10,20,30,1,2)"},
      {"DevSetPropPxiCan, mode 3", [&] { return DevSetPropPxiCan(h, 1, 2, canSettings(3)); }, "", ApiCANBadCounter},
      {"DevStartPxiCan", [&] { return DevStartPxiCan(h, 1, 2); }, "canstart(3,2)"},
      {"DevStopPxiCan", [&] { return DevStopPxiCan(h, 1, 2); }, "canstop(3,2)"},
      {"DevCanWrite", [&] { return DevCanWrite(h, 1, false, canFrame(1)); }, "canwrite(3,1)"},
      {"DevCanWrite, port 4", [&] { return DevCanWrite(h, 1, false, canFrame(4)); }, "", ApiInvalidValue},
      {"DevOpenDmaUart", [&] { return DevOpenDmaUart(h, 1); }, "asyncok(3)"},
      {"DevStartDmaUart", [&] { return DevStartDmaUart(h, 1); }, "uartstart(3,1)"},
      {"DevStopDmaUart", [&] { return DevStopDmaUart(h, 1); }, "asyncok(3)"},
      {"DevCloseDmaUart", [&] { return DevCloseDmaUart(h); }, ""},
      {"DevSetAsyncPollTime", [&] { return DevSetAsyncPollTime(h, 1, 10); }, ""},
      {"_async_read", [&] { return _async_read(h, 1, &word, &count, 0); }, "asyncread(3,1)"},
      {"_async_set_free_sample_count", [&] { return _async_set_free_sample_count(h, 1, 9); }, "consume(3,1,9)"},
      {"devInitTxBuffer", [&] { return devInitTxBuffer(h, 2, frameMemory(4)); }, "inittx(3,2,65536,16,8)"},
      {"devInitTxBuffer, frame too large", [&] { return devInitTxBuffer(h, 2, frameMemory(0x40000000)); }, "",
       ApiInvalidValue},
      {"DevCanTxStart", [&] { return DevCanTxStart(h, 2); }, ""},
      {"DevCanTxStop", [&] { return DevCanTxStop(h, 2); }, ""},
      {"DevCanTxCommitFrames", [&] { return DevCanTxCommitFrames(h, 2, 6); }, "txcommit(3,2,6)"},
      {"DevCanTxGetFramesBuffAvail", [&] { return DevCanTxGetFramesBuffAvail(h, 2, &word); }, "txavail(3,2)"},
      {"DevCanTxGetWritePtr", [&] { return DevCanTxGetWritePtr(h, 2, &wide); }, "txptr(3,2)"},
  };
  // The second round shows that an entry's other code comes back unchanged, and that operations
  // without an entry do not depend on it.
  for (std::int32_t answer : {ApiSuccess, ApiOverwrite}) {
    sim->answer = answer;
    for (const Case& c : cases) {
      // Clearing before each case keeps the calls of one operation out of the comparison for the
      // next.
      sim->calls.clear();
      const std::int32_t result = c.call();
      // A failing entry ends an operation that calls two.
      if (answer == ApiSuccess) {
        // With ApiOverwrite, DevSetPropPxiCan would stop after "setprop(3,2)" and not match its
        // full text, so the calls are compared in the 512 round alone.
        EXPECT_EQ(sim->calls, c.calls) << c.operation;
      }
      // `*c.calls` is the first character of the text and is zero for an empty one. "close(3)"
      // therefore expects the entry's answer, and "" expects the case's own result.
      EXPECT_EQ(result, *c.calls ? answer : c.result) << c.operation << " answering " << answer;
    }
  }
}

// The installed entries live as long as the installation; taken out, they
// are let go and mode 0 has no table, until entries are installed again.
TEST_F(SimulatorDeviceAccessTest, TheInstallationKeepsTheEntriesUntilTakenOut) {
  const plat::HANDLE h = reinterpret_cast<plat::HANDLE>(1);
  // A weak pointer watches the object without keeping it alive. Once the fixture's pointer is
  // reset on the next line, the installation is the sole owner.
  const std::weak_ptr<RecordingSim> installed = sim;
  sim.reset();
  std::uint32_t data = 0;
  EXPECT_EQ(DevRegisterRead(h, 1, 0, &data), ApiSuccess);
  EXPECT_EQ(data, 0x5A5Au);
  // This has to be an assertion that ends the test, because the next line follows the locked
  // pointer and would crash if the object were gone.
  ASSERT_FALSE(installed.expired());
  // The shared pointer from lock() lives only to the end of this statement, so it does not hold
  // the entries when they are taken out below.
  EXPECT_EQ(installed.lock()->last, "regread");

  sim::installSimulatorDeviceAccess(nullptr);
  EXPECT_TRUE(installed.expired());
  // The addresses are compared, not the contents: with its table removed, the mode must fall back
  // to this one shared table.
  EXPECT_EQ(&currentDevAccessTable(), &kDevAccessNotInstalled);
  // The mode is still the simulator's, so the call goes through the fallback table and throws
  // instead of reaching released entries.
  EXPECT_THROW(DevRegisterRead(h, 1, 0, &data), korva_seams::SeamNotFilled);

  auto again = std::make_shared<RecordingSim>();
  // An answer other than 512 proves that the new object is the one replying. It outlives this
  // local pointer, because the installation holds it until TearDown.
  again->answer = ApiOverwrite;
  sim::installSimulatorDeviceAccess(again);
  EXPECT_EQ(DevRegisterRead(h, 1, 0, &data), ApiOverwrite);
  EXPECT_EQ(again->last, "regread");
}

}  // namespace
