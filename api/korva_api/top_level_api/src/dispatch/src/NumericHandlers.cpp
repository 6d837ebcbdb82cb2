#include "NumericHandlers.h"

namespace korva_dispatch {

NumericHandlers& numericHandlers() {
  static NumericHandlers handlers;
  return handlers;
}

#define KORVA_NUMERIC_HANDLER(name, signature, owner) \
  void register##name(std::function<shape::signature> handler) { numericHandlers().name = std::move(handler); }
#include "NumericHandlers.def"
#undef KORVA_NUMERIC_HANDLER

std::vector<HandlerInfo> numericHandlerList() {
  return {
#define KORVA_NUMERIC_HANDLER(name, signature, owner) HandlerInfo{#name, owner},
#include "NumericHandlers.def"
#undef KORVA_NUMERIC_HANDLER
  };
}

std::vector<HandlerInfo> unregisteredNumericHandlers() {
  const NumericHandlers& h = numericHandlers();
  std::vector<HandlerInfo> missing;
#define KORVA_NUMERIC_HANDLER(name, signature, owner) \
  if (!h.name) missing.push_back(HandlerInfo{#name, owner});
#include "NumericHandlers.def"
#undef KORVA_NUMERIC_HANDLER
  return missing;
}

void clearNumericHandlers() { numericHandlers() = NumericHandlers{}; }

}  // namespace korva_dispatch
