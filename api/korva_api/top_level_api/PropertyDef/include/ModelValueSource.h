// The property model's typed reads for the value readers of the shared
// helpers (PropertyReaders.h): defaults and values converted by the rules of
// ValueVariant, the steps made by the synchronisation properties' step
// makers.
#pragma once

#include <memory>

#include "PropertyReaders.h"

namespace Prop {

// One process-wide source; it keeps no state.
std::shared_ptr<const IfPropertyValueSource> modelValueSource();

}  // namespace Prop
