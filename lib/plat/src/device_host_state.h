// Inside the device layer: the device host attached for the current machine
// description, and what it started.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "plat/device_io.h"
#include "plat/devices.h"

namespace plat::detail {

class AttachedHost;

struct HostedInterface {
  std::string instanceId;
  GUID guid{};
  std::string path;
};

// What a host reported: its started devices and their interfaces.
struct HostedReport {
  std::vector<std::string> started;
  std::vector<HostedInterface> interfaces;
};

struct HostedDevices {
  std::shared_ptr<AttachedHost> host;  // null when no host runs
  std::vector<std::string> started;
  std::vector<HostedInterface> interfaces;
};

// The host for a description text that has kernel-driver devices: the one
// attached for this text under the present platform root, else the
// attached one reloaded in place (same root), else a new one (the old one
// detached first). A host that cannot be attached is tried again only when
// the text or the root changes.
HostedDevices hostedDevices(const std::string& descriptionText);

// The host attached now (null when none).
std::shared_ptr<AttachedHost> currentHost();

// Opens a started device through the host; null with *error on refusal.
std::shared_ptr<IfDeviceFile> openHosted(const std::shared_ptr<AttachedHost>& host, const std::string& instanceId,
                                         DWORD process, DWORD* error);

// Whether a driver of the service is registered in-process (device_io).
bool isDeviceDriverRegistered(const std::string& service);

}  // namespace plat::detail
