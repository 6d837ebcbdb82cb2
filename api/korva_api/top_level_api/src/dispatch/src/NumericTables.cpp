// The numeric command tables: the dispatch's own rows and the rows the
// owning modules install. An own row says what serves a code: a handler of
// another part of the library (a seam of the core's list, reached with the
// arguments written here), a body of the dispatch itself (raw registers,
// ring errors, the analog-reference words, CAN and DMA-UART), or a fixed
// answer (deprecated, not implemented, 64-bit only). A handler seam nobody
// filled answers ERR_FUNCTION_NOT_IMPLEMENTED; a code no row serves answers
// ERR_INVALID_PARAM_ID.
#include "NumericTables.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardAccess.h"
#include "BoardRebuild.h"
#include "CommandCodes.h"
#include "ErrorMerge.h"
#include "NumericDispatch.h"
#include "korva_core/Seams.h"

namespace korva_dispatch {
namespace {

// ---- set rows ----------------------------------------------------------

template <auto& M>
int seamValue(const SetCall& a) {
  return M(a.board, a.value);
}
template <auto& M>
int boardOnly(const SetCall& a) {
  return M(a.board);
}
template <int Result>
int fixed(const SetCall&) {
  return Result;
}

template <int Ring>
int clearBufferError(const SetCall& a) {
  return korva_seams::boardAccess().clearBufferError(a.board, Ring) == kDriverSuccess ? ERR_NONE : ERR_SET_VALUE;
}

template <uint32_t Bar>
int rawWrite(const SetCall& a) {
  IfBoardAccess& access = korva_seams::boardAccess();
  if (!registerInsideBar(access.barSize(a.board, Bar), a.offset)) return ERR_PARAM_INVALID;
  return access.writeRegister(a.board, Bar, a.offset, static_cast<uint32_t>(a.value)) == kDriverSuccess ? ERR_NONE
                                                                                                        : ERR_SET_VALUE;
}

// The older analog-reference commands keep both words in the record and
// apply both, then report that the command is deprecated.
// The commands are deprecated and answer so, unless a helper failed: its
// error (the value's over the mode's) reaches the host.
int applyReference(int board, int32_t mode, int32_t value) {
  if (!korva_seams::SetARef0Mode.filled() || !korva_seams::SetARef0Val.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  const int modeResult = korva_seams::SetARef0Mode(board, mode);
  const int valueResult = korva_seams::SetARef0Val(board, value);
  const int result = mergeErrorCode(modeResult, valueResult);
  return result > 0 ? result : WARNING_FUNCTION_DEPRECATED;
}
int setReferenceValue(const SetCall& a) {
  if (!korva_seams::SetARef0Mode.filled() || !korva_seams::SetARef0Val.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  IfBoardAccess& access = korva_seams::boardAccess();
  access.setReferenceValue(a.board, a.value);
  return applyReference(a.board, access.referenceMode(a.board), a.value);
}
int setReferenceMode(const SetCall& a) {
  if (!korva_seams::SetARef0Mode.filled() || !korva_seams::SetARef0Val.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  IfBoardAccess& access = korva_seams::boardAccess();
  access.setReferenceMode(a.board, a.value);
  return applyReference(a.board, a.value, access.referenceValue(a.board));
}

int updateIntCal(const SetCall& a) {
  const int result = korva_seams::ParamUpdateIntCal(a.board);
  return result == ERR_FUNCTION_NOT_IMPLEMENTED ? result : WARNING_FUNCTION_DEPRECATED;
}

// Resets the self calibration, then writes the self-calibration part of
// the EEPROM.
int resetSelfCal(const SetCall& a) {
  const int result = korva_seams::ResetSelfCal(a.board);
  if (result > 0) return result;
  if (InternalSetParam_i32(a.board, 0x0403, 0, true) != ERR_NONE) return ERROR_BASEEEPROM_WRITE_ERROR;
  return ERR_NONE;
}

int conEEPromWrite(const SetCall& a) { return korva_seams::ConEEProm2EEProm(a.board, true); }

int setCalPwm(const SetCall& a) {
  const auto& handler = korva_seams::ARefSetCalPwm;
  if (!handler.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  return handler(a.board, a.value).value_or(ERR_INTERNAL_ERROR);
}

int rescanChannelModules(const SetCall& a) {
  const auto& handler = korva_seams::rescanChannelModules;
  if (!handler.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  handler(a.board);
  return ERR_NONE;
}

int reloadConForModel(const SetCall& a) { return reloadDefaultConE2PromXMLForConModel(a.board, a.value); }
int reloadCon(const SetCall& a) { return reloadDefaultConE2PromXML(a.board); }
int reloadBase(const SetCall& a) { return reloadDefaultBaseE2PromXML(a.board, a.value); }
int reloadBaseForModel(const SetCall& a) { return reloadDefaultBaseE2PromXMLForConModel(a.board, a.value); }

// CAN and DMA-UART run through their exports, which take their own locks.
int canOpen(const SetCall& a) { return korva_seams::exportOpenCAN(a.board); }
int canClose(const SetCall& a) { return korva_seams::exportCloseCAN(a.board); }
int canStart(const SetCall& a) { return korva_seams::exportStartCAN(a.board, a.value); }
int canStop(const SetCall& a) { return korva_seams::exportStopCAN(a.board, a.value); }
int uartOpen(const SetCall& a) { return korva_seams::exportOpenDmaUart(a.board); }
int uartClose(const SetCall& a) { return korva_seams::exportCloseDmaUart(a.board); }
int uartStart(const SetCall& a) { return korva_seams::exportStartDmaUart(a.board, a.value); }
int uartStop(const SetCall& a) { return korva_seams::exportStopDmaUart(a.board, a.value); }

constexpr SetRow kSetTable[] = {
    {0x0017, &seamValue<korva_seams::ParamUpdateChannelAI>, kPlain},
    {0x0018, &seamValue<korva_seams::ParamUpdateChannelCNT>, kPlain},
    {0x0019, &seamValue<korva_seams::paramUpdateChannelDI>, kPlain},
    {0x001A, &seamValue<korva_seams::ParamUpdateChannelBdCNT>, kPlain},
    {0x001D, &fixed<WARNING_CAN_FRAMESIZE_NOT_USED>, kReturnedAsIs},
    {0x0022, &clearBufferError<0>, kLogsText},
    {0x0033, &seamValue<korva_seams::ParamUpdateChannelARef>, kPlain},
    {0x0052, &seamValue<korva_seams::ParamUpdateChannelUART>, kPlain},
    {0x0053, &seamValue<korva_seams::ParamUpdateAOPattern>, kPlain},
    {0x0054, &boardOnly<korva_seams::ParamUpdateAOConstValue>, kPlain},
    {0x0072, &fixed<ERR_FUNCTION_NOT_IMPLEMENTED>, kPlain},
    {0x0073, &fixed<ERR_FUNCTION_NOT_IMPLEMENTED>, kPlain},
    {0x0201, &setReferenceValue, kPlain},
    {0x0202, &setReferenceMode, kPlain},
    {0x0205, &updateIntCal, kPlain},
    {0x0305, &resetSelfCal, kReturnedAsIs},
    {0x0401, &boardOnly<korva_seams::BaseEEProm2EEProm>, kPlain},
    {0x0402, &conEEPromWrite, kPlain},
    {0x0403, &boardOnly<korva_seams::BaseEEProm2SelfCalEEProm>, kPlain},
    {0x0404, &boardOnly<korva_seams::loadEEPromDocumentFromFile>, kReturnedAsIs},
    {0x0405, &fixed<ERR_NONE>, kPlain},  // the connector EEPROM backup is not restored here
    {0x0406, &seamValue<korva_seams::CmdBoardAiTEDSExRead>, kPlain},
    {0x0407, &seamValue<korva_seams::CmdBoardAiTEDSExWrite>, kPlain},
    {0x0408, &seamValue<korva_seams::CmdBoardAiTEDSExSynchronize>, kPlain},
    {0x040A, &seamValue<korva_seams::CmdBoardAiTEDSExReadChain>, kPlain},
    {0x0410, &reloadConForModel, kPlain},
    {0x0411, &reloadCon, kPlain},
    {0x0412, &reloadBase, kPlain},
    {0x0413, &reloadBaseForModel, kPlain},
    {0x0414, &boardOnly<korva_seams::BaseEEPromErase>, kPlain},
    {0x0415, &boardOnly<korva_seams::ConEEPromErase>, kPlain},
    {0x0432, &seamValue<korva_seams::SetCalData>, kLogsText},
    {0x0433, &setCalPwm, kPlain},
    {0x0460, &canOpen, kPlain},
    {0x0461, &canClose, kPlain},
    {0x0462, &canStart, kPlain},
    {0x0463, &canStop, kPlain},
    {0x0470, &uartOpen, kPlain},
    {0x0471, &uartClose, kPlain},
    {0x0472, &uartStart, kPlain},
    {0x0473, &uartStop, kPlain},
    {0x0483, &rescanChannelModules, kReturnedAsIs},
    {0x0499, &boardOnly<korva_seams::DestroyBaseEEProm>, kPlain},
    {0x0501, &rawWrite<0>, kLogsText},
    {0x0502, &rawWrite<1>, kLogsText},
    {0x0503, &rawWrite<2>, kLogsText},
    {0x0605, &clearBufferError<0>, kLogsText},
    {0x0625, &clearBufferError<1>, kLogsText},
    {0x0A01, &fixed<WARNING_PARAM_GETDATA_TIMEOUT_DEPRECATED>, kPlain},
};

// ---- 32-bit get rows ---------------------------------------------------

template <auto& M>
int seamGetBoard(const GetCall& a) {
  return M(a.board, a.value);
}
template <int Result>
int getFixed(const GetCall&) {
  return Result;
}
template <int Result>
int getZeroAnd(const GetCall& a) {
  *a.value = 0;
  return Result;
}

int pxiLineState(const GetCall& a) {
  uint32_t value = 0;
  if (korva_seams::boardAccess().readRegister(a.board, 1, 0x1C, &value) != kDriverSuccess) value = 0;
  *a.value = static_cast<int32_t>(value);
  return ERR_NONE;
}

template <uint32_t Bar>
int rawRead(const GetCall& a) {
  IfBoardAccess& access = korva_seams::boardAccess();
  if (!registerInsideBar(access.barSize(a.board, Bar), a.offset)) return ERR_PARAM_INVALID;
  uint32_t value = 0;
  if (access.readRegister(a.board, Bar, a.offset, &value) != kDriverSuccess) return ERROR_REGISTER_READ_FAILED;
  *a.value = static_cast<int32_t>(value);
  return ERR_NONE;
}

int getReferenceValue(const GetCall& a) {
  *a.value = korva_seams::boardAccess().referenceValue(a.board);
  return ERR_NONE;
}
int getReferenceMode(const GetCall& a) {
  *a.value = korva_seams::boardAccess().referenceMode(a.board);
  return ERR_NONE;
}

template <uint32_t AddressBits>
int mcuByte(const GetCall& a) {
  const auto& handler = korva_seams::readMcuByte;
  if (!handler.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  uint8_t byte = 0;
  std::optional<int> result = handler(a.board, a.offset | AddressBits, &byte);
  if (!result) return ERR_NONE;  // no timing updater: nothing to read
  // A failed or refused read leaves the host's value as it was.
  if (*result == ERR_NONE) *a.value = byte;
  return *result;
}

constexpr GetRow kGetTable[] = {
    {0x001C, &getZeroAnd<WARNING_ASYNC_POLLING_TIME_DEPRECATED>, false},
    {0x0020, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0021, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0026, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0030, &seamGetBoard<korva_seams::RtGetUartStatus>, false},
    {0x0040, &pxiLineState, false},
    {0x0201, &getReferenceValue, false},
    {0x0202, &getReferenceMode, false},
    {0x0301, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0303, &getFixed<ERR_FUNCTION_NOT_IMPLEMENTED>, false},
    {0x0501, &rawRead<0>, false},
    {0x0502, &rawRead<1>, false},
    {0x0503, &rawRead<2>, false},
    {0x0510, &mcuByte<0>, false},
    {0x0511, &mcuByte<0x00FF0000u>, false},
    {0x0602, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0603, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0607, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x060A, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0622, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0623, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0627, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x062A, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0A01, &getZeroAnd<WARNING_PARAM_GETDATA_TIMEOUT_DEPRECATED>, false},
};

template <class Row>
constexpr bool sortedByCode(std::span<const Row> rows) {
  return std::is_sorted(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.code < b.code; }) &&
         std::adjacent_find(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.code == b.code; }) ==
             rows.end();
}
static_assert(sortedByCode<SetRow>(kSetTable));
static_assert(sortedByCode<GetRow>(kGetTable));

template <class Row>
const Row* find(std::span<const Row> rows, uint32_t code) {
  auto it = std::lower_bound(rows.begin(), rows.end(), code, [](const Row& row, uint32_t c) { return row.code < c; });
  return it != rows.end() && it->code == code ? &*it : nullptr;
}

// The codes below this one are found through a direct index (every named
// command lies there); the others by a search of the sorted rows.
constexpr uint32_t kIndexedCodes = 0x1000;

// The rows of one direction, the dispatch's own and the installed ones
// together, sorted by code, with the direct index: 1 + a row's position
// for each indexed code that has a row, 0 for the others.
template <class Row>
class DirectionRows {
 public:
  DirectionRows(std::span<const Row> own, std::vector<Row> added) : rows_(std::move(added)) {
    rows_.insert(rows_.end(), own.begin(), own.end());
    std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.code < b.code; });
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].code < kIndexedCodes) slots_[rows_[i].code] = static_cast<uint16_t>(i + 1);
    }
  }

  const Row* find(uint32_t code) const {
    if (code < kIndexedCodes) {
      const uint16_t slot = slots_[code];
      return slot != 0 ? &rows_[slot - 1u] : nullptr;
    }
    return korva_dispatch::find<Row>(std::span<const Row>(rows_), code);
  }

 private:
  std::vector<Row> rows_;
  std::array<uint16_t, kIndexedCodes> slots_{};
};

// The rows of the four directions. Installed before the first command runs
// and not changed while commands run, so lookups read them without a lock;
// until then they hold the dispatch's own rows.
struct InstalledRows {
  DirectionRows<SetRow> set{kSetTable, {}};
  DirectionRows<GetRow> get{kGetTable, {}};
  DirectionRows<Get64Row> get64{{}, {}};
  DirectionRows<Set64Row> set64{{}, {}};
};
InstalledRows& installed() {
  static InstalledRows rows;
  return rows;
}

template <class Row>
[[noreturn]] void twice(const char* direction, const Row& row) {
  throw std::logic_error(fmt::format("numeric command 0x{:04X} has two {} rows", row.code, direction));
}

// Adds a row unless its code is served already, by the dispatch itself
// (`own`) or by a row added before.
template <class Row>
void add(std::vector<Row>& rows, std::span<const Row> own, const char* direction, const Row& row) {
  if (find<Row>(own, row.code) != nullptr) twice(direction, row);
  for (const Row& added : rows) {
    if (added.code == row.code) twice(direction, row);
  }
  rows.push_back(row);
}

}  // namespace

void NumericTableBuilder::set(uint16_t code, int (*run)(const SetCall&), uint8_t flags) {
  add<SetRow>(setRows, kSetTable, "set", SetRow{code, run, flags});
}
void NumericTableBuilder::get(uint16_t code, int (*run)(const GetCall&), bool zeroFirst) {
  add<GetRow>(getRows, kGetTable, "get", GetRow{code, run, zeroFirst});
}
void NumericTableBuilder::get64(uint16_t code, int (*run)(int, int64_t*), Out64 out) {
  add<Get64Row>(get64Rows, {}, "64-bit get", Get64Row{code, run, out});
}
void NumericTableBuilder::set64(uint16_t code, int (*run)(int, int64_t)) {
  add<Set64Row>(set64Rows, {}, "64-bit set", Set64Row{code, run});
}

void installNumericRows(std::initializer_list<NumericRowsRegistrar> registrars) {
  NumericTableBuilder builder;
  for (NumericRowsRegistrar registrar : registrars) registrar(builder);
  installed() = InstalledRows{{kSetTable, std::move(builder.setRows)},
                              {kGetTable, std::move(builder.getRows)},
                              {{}, std::move(builder.get64Rows)},
                              {{}, std::move(builder.set64Rows)}};
}

const SetRow* findSetRow(uint32_t code) { return installed().set.find(code); }
const GetRow* findGetRow(uint32_t code) { return installed().get.find(code); }
const Get64Row* findGet64Row(uint32_t code) { return installed().get64.find(code); }
const Set64Row* findSet64Row(uint32_t code) { return installed().set64.find(code); }

}  // namespace korva_dispatch
