#include "ConfigServices.h"

ConfigServices& configServices() {
  static ConfigServices services;
  return services;
}
