// All XML helpers at once.
#pragma once
#include "xpugi/copy.h"
#include "xpugi/element.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"
#include "xpugi/tree_walker.h"
#include "xpugi/xpath.h"
