// The board property model's seams: the value readers of the shared
// helpers lie below the property model.
#include <memory>

#include "ModelValueSource.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wirePropertyModel() {
  namespace s = korva_seams;
  s::propertyValueSource.fill([](std::shared_ptr<const IfPropertyValueSource>& source) {
    source = Prop::modelValueSource();
    return 0;
  });
}

}  // namespace korva_driver::wiring
