// Which module serves which part of the internal table. A module that
// implements exports offers `installXxx(InternalApi&)`; it is called here
// once, on the table's first use.
#include "internal_api.h"

namespace korva_api {

void installServices(InternalApi& /*api*/) {
  // No module serves an entry yet: numeric dispatch, the string router, the
  // XML documents, CAN and DMA-UART install themselves here as they land.
}

}  // namespace korva_api
