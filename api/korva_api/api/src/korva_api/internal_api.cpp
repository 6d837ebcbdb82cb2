// The dispatch table of the internal implementations, initially filled
// with entries that answer ERR_FUNCTION_NOT_IMPLEMENTED.
#include "internal_api.h"

#include "ApiErrorCodes.h"

namespace korva_api {
namespace {

// One "not implemented" body per signature shape, whatever the arguments.
template <class Signature>
struct NotImplemented;
// Matches only functions returning int; another return type in the table fails to compile, as the
// primary template has no body.
template <class... Args>
struct NotImplemented<int(Args...)> {
  // Output pointers among the arguments are left unwritten.
  static int call(Args...) { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

template <class Fn>
void fill(Fn*& entry) {
  // Fn is deduced from the entry itself, so the stub follows a changed signature.
  entry = &NotImplemented<Fn>::call;
}

}  // namespace

InternalApi notImplementedApi() {
  // Every pointer starts null, so an entry added to InternalApi needs its own fill line below.
  InternalApi api{};
  fill(api.getParam_i32);
  fill(api.setParam_i32);
  fill(api.getParam_i64);
  fill(api.setParam_i64);
  fill(api.getParamStruct_str);
  fill(api.getParamStructEx_str);
  fill(api.getParamStruct_strLEN);
  fill(api.setParamStruct_str);
  fill(api.getParamXML_str);
  fill(api.getParamXML_strLEN);
  fill(api.setParamXML_str);
  fill(api.openCAN);
  fill(api.closeCAN);
  fill(api.startCAN);
  fill(api.stopCAN);
  fill(api.errorCntCAN);
  fill(api.freeFramesCAN);
  fill(api.readCAN);
  fill(api.readCANEx);
  fill(api.readCANNg);
  fill(api.writeCAN);
  fill(api.writeCANEx);
  fill(api.openDmaUart);
  fill(api.closeDmaUart);
  fill(api.startDmaUart);
  fill(api.stopDmaUart);
  fill(api.readDmaUart);
  fill(api.readDmaUartRawFrame);
  fill(api.freeDmaUartRawFrame);
  fill(api.writeDmaUart);
  return api;
}

InternalApi& internalApi() {
  static InternalApi api = [] {
    InternalApi table = notImplementedApi();
    // Runs after the defaults, so installed entries replace them. Calling internalApi() from
    // inside would re-enter this static's initialisation, which is undefined; installers use the
    // reference passed in.
    installServices(table);
    return table;
  }();
  return api;
}

}  // namespace korva_api
