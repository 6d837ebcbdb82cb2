// The names of the driver result codes, in two runs.
#include "korva/korva_results.h"

namespace korva {
namespace {
// The position in the array is the mapping: result_name subtracts ApiSuccess and indexes with the
// rest. A name inserted or moved in the middle therefore shifts the names of the codes behind it,
// so a new code has to go in at its numeric place.
const char* const kFirstRun[] = {
    "ApiSuccess",
    "ApiFailed",
    "ApiDmaChannelUnavailable",
    "ApiDmaInProgress",
    "ApiDmaCommandInvalid",
    "ApiNullParam",
    "ApiUnsupportedFunction",
    "ApiInvalidSize",
    "ApiInvalidAccessType",
    "ApiInvalidRegister",
    "ApiConfigAccessFailed",
    "ApiInvalidDeviceInfo",
    "ApiNoActiveDriver",
    "ApiInsufficientResources",
    "ApiInvalidPowerState",
    "ApiPowerDown",
    "ApiInvalidHandle",
    "ApiInvalidParamId",
    "ApiInvalidValue",
    "ApiInvalidChannelNo",
    "ApiInvalidCounterKind",
    "ApiInvalidChannelSelect",
    "ApiPllInitialFailed",
    "ApiInvalidTermState",
    "ApiInvalidMasterState",
    "ApiUnsupportedModel",
    "ApiEepromNotReady",
    "ApiCounterInitialFailed",
    "ApiInProgress",
    "ApiTimeout",
    "ApiFifoFull",
    "ApiFifoHalfFull",
    "ApiOverwrite",
    "ApiCanIntError",
    "ApiLastError",
    "ApiOverwriteError_DoNotUseThisCrap",
    "ApiInvalidStartPos",
    "ApiInvalidFreeScanPos",
    "ApiNoAvailData",
    "ApiExceedFreePos",
    "ApiInvalidFreePos",
    "ApiUartIntError",
};
// Same scheme with ApiAddressConversionError as the base: the code four above it picks entry 4,
// "ApiFixmeError". The codes between the two runs have no entry in either array.
const char* const kSecondRun[] = {
    "ApiAddressConversionError",
    "ApiMemoryError",
    "ApiIoctlError",
    "ApiInvalidIoctlDataType",
    "ApiFixmeError",
    "ApiUnixError",
    "ApiCANBadChannel",
    "ApiCANBadCounter",
    "ApiCANBadMCP2515Address",
    "ApiCANBadMCP2515Value",
    "ApiCANMCP2515SPITimeout",
    "ApiUARTBadBaudRate",
    "ApiUARTBadCounter",
    "ApiUARTWriteByteValueOutOfRange",
    "ApiNotPortedToDoze",
    "ApiDeviceInUse",
    "ApiInterruptedSystemCall",
    "ApiI2CInvalidClocksource",
    "ApiI2CClocksourceNotOwned",
    "ApiI2CBusNotOwned",
    "ApiI2CBusNotBusy",
    "ApiI2CBusStillBusy",
    "ApiI2CNoAckSeen",
    "ApiI2CTimeout",
    "ApiI2CArbitrationLost",
    "ApiCANChannelAlreadyRunning",
    "ApiCANChannelStillRunning",
    "ApiAsyncFunctionInvalid",
    "ApiConsumeSamples",
    "ApiUARTAlreadyRunning",
    "ApiUARTFIFOTimeout",
    "ApiUARTNotRunning",
    "ApiUARTDMANotOwned_unused",
    "ApiCANBadDLC",
    "ApiCANSendTimeout",
    "ApiNotOwner",
    "ApiCANBadState",
    "ApiAsyncInstantiateBackend",
    "ApiCANMCP2515Reset",
    "ApiUnalignedBARAccess",
    "ApiInvalidDMADirection",
    "ApiCanOutBufferNotInitialized",
    "ApiCanOutAlreadyRunning",
    "ApiCanOutNotRunning",
};
// 42 names for the codes 512 to 553. The check stops the build when a name is missing or surplus,
// but two swapped names keep the count and pass.
static_assert(sizeof kFirstRun / sizeof kFirstRun[0] == 553 - 512 + 1);
static_assert(sizeof kSecondRun / sizeof kSecondRun[0] == 811 - 768 + 1);
}  // namespace

// Answers for any number: a code outside both runs gets a fixed text instead of a null pointer, so
// the result can go straight to a %s. The strings are literals and are not to be freed.
const char* result_name(std::uint32_t code) {
  // Both ends are tested before the subtraction; the codes are unsigned, so one below the base
  // would wrap to a huge index.
  if (code >= ApiSuccess && code <= ApiUartIntError) return kFirstRun[code - ApiSuccess];
  if (code >= ApiAddressConversionError && code <= ApiCanOutNotRunning)
    return kSecondRun[code - ApiAddressConversionError];
  return "humbug";
}

}  // namespace korva
