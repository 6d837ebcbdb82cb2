#include "config_test_support.h"
