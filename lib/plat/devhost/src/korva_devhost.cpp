// The shared object's exports: the device host attached for the loader,
// and the fault entry that makes a board vanish.
// This module holds its own copy of the platform stand-ins, so the caller's
// VirtualAlloc regions are answered through the loader's services.
#include <filesystem>

#include "devhost/DeviceHost.h"
#include "korva/av_hw_builder.h"
#include "korva/leg_hw_builder.h"
#include "plat/memory.h"
#include "plat/system.h"

namespace {

// The folder of the library whose private plug-in this is: the one above
// this module's, where the library's listings lie.
std::filesystem::path listingFolder() {
  char path[4096];
  if (plat::GetModuleFileNameA(plat::moduleOfAddress(reinterpret_cast<const void*>(&listingFolder)), path,
                               sizeof path) == 0)
    return {};
  return std::filesystem::path(path).parent_path().parent_path();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool korva_devhost_attach(const PlatDeviceHostServices* services,
                                                                            PlatDeviceHostOps* ops) {
  if (!services || services->size != sizeof(PlatDeviceHostServices) || !services->isUserMemory) return false;
  // Each request locks only memory of its own loader's process.
  plat::useVirtualAllocRegions(devhost::DeviceHost::requestersMemory());
  devhost::BackendMakers makers;
  makers.legacy = korva::leg_hw_builder_new;
  makers.avalon = korva::av_hw_builder_new;
  return devhost::DeviceHost::attach(services, ops, listingFolder(), makers);
}

extern "C" __attribute__((visibility("default"))) bool korva_devhost_set_board_gone(const char* instanceId, bool gone) {
  return instanceId && devhost::DeviceHost::setBoardGone(instanceId, gone);
}
