// The seams of SeamList.def, one object each: `korva_seams::openCAN(board)`.
#pragma once
#include "korva_core/Seam.h"
#include "korva_core/SeamShapes.h"

namespace korva_seams {

#define KORVA_SEAM(name, shape_, subsystem) extern Seam<shape::shape_> name;
#include "korva_core/SeamList.def"
#undef KORVA_SEAM

// The name of a subsystem by its number; "unknown" outside 1..34.
const char* subsystemName(int subsystem);

}  // namespace korva_seams
