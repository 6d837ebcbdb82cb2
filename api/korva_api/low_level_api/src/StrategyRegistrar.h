// Static registration of a strategy back end under the name a board
// description gives it, from the registration unit of the family that
// provides it:
//   KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_41xx_xxx", ChannelUpdateAI_41xx_xxx);
// `factory` is the slot's member of BackendFactories (the last field of its
// line in KorvaBackendSlots.def), `Type` the class made for a board index.
//
// The macro defines a file-static object whose initialiser enters the
// registration while the library loads; the family's archive is linked
// whole so that the object is kept. The registration is also remembered:
// resetBackendFactories() enters it again after clearing the factories, so
// a test that clears them does not lose the families for the next test.
//
// A name still waiting for its family is on the pending strategy list
// (api/korva_api/core/pending_strategies.txt): the change that registers it
// takes it off, or the pending-strategy test of the assembled library fails.
#pragma once
#include <memory>

#include "KorvaBackends.h"

namespace korva_registration {

using BackendRegistration = void (*)(BackendFactories& factories);

// Enters the registration now and keeps it for resetBackendFactories().
// Safe before main: it touches only function-local statics.
bool addStaticBackendRegistration(BackendRegistration registration);

}  // namespace korva_registration

#define KORVA_REGISTRATION_JOIN2(a, b) a##b
#define KORVA_REGISTRATION_JOIN(a, b) KORVA_REGISTRATION_JOIN2(a, b)

#define KORVA_REGISTER_STRATEGY(factory, name, Type)                                                   \
  [[maybe_unused]] static const bool KORVA_REGISTRATION_JOIN(korvaStrategyRegistered_, __LINE__) =     \
      ::korva_registration::addStaticBackendRegistration([](BackendFactories& factories) {             \
        factories.factory.registerType(name, [](int board) { return std::make_shared<Type>(board); }); \
      })
