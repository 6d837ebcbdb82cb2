/*
 * Collects services, a board class flag and devices in memory, then turns them into one XML
 * machine description for tests. The chained calls only append to lists or set the flag; nothing
 * reaches the disk until write() runs. board() and bridge() are shorthands that fill a
 * MachineDevice and pass it on to device(). Adding a board does not add the class element, so a
 * test that wants both calls withBoardClass() as well.
 */
#include "MachineBuilder.h"

#include <filesystem>
#include <pugixml.hpp>
#include <stdexcept>

#include "DeviceEnum.h"
#include "plat/devices.h"

namespace korva_test {

MachineBuilder& MachineBuilder::withBoardClass() {
  boardClass_ = true;
  return *this;
}

MachineBuilder& MachineBuilder::service(const std::string& name, const std::string& driver, bool installed) {
  services_.push_back({name, driver, installed});
  return *this;
}

MachineBuilder& MachineBuilder::device(MachineDevice device) {
  devices_.push_back(std::move(device));
  return *this;
}

std::string MachineBuilder::boardPath(const std::string& instance) {
  std::string path = "\\\\?\\" + instance + "#" + kBoardInterfaceGuid;
  // Only backslashes after the four-character prefix become '#', so instance PCI\X\0 gives
  // \\?\PCI#X#0#{guid} with the prefix intact.
  for (char& c : path)
    if (c == '\\' && &c > path.data() + 3) c = '#';
  return path;
}

MachineBuilder& MachineBuilder::board(const std::string& instance, std::uint32_t bus, std::uint32_t dev,
                                      const std::string& parent) {
  MachineDevice d;
  d.instance = instance;
  d.classGuid = kBoardClassGuid;
  d.bus = bus;
  // The device number sits in the high 16 bits and the function stays 0: dev 3 gives 0x30000,
  // which readPciNodeInfo splits back into 3 and 0.
  d.address = dev << 16;
  d.parent = parent;
  d.service = "korva";
  d.interfaces.push_back({kBoardInterfaceGuid, boardPath(instance)});
  return device(d);
}

MachineBuilder& MachineBuilder::bridge(const std::string& instance, std::uint32_t bus, std::uint32_t dev,
                                       const std::string& parent, bool filtered) {
  MachineDevice d;
  d.instance = instance;
  d.bus = bus;
  d.address = dev << 16;
  d.parent = parent;
  // No class GUID is set here, so a bridge is written without a class attribute and only this
  // interface marks it as filtered.
  if (filtered) d.interfaces.push_back({kBridgeFilterInterfaceGuid, "\\\\?\\bridge#" + instance});
  return device(d);
}

void MachineBuilder::write() const {
  pugi::xml_document doc;
  pugi::xml_node machine = doc.append_child("machine");
  for (const Service& s : services_) {
    pugi::xml_node n = machine.append_child("service");
    n.append_attribute("name") = s.name.c_str();
    n.append_attribute("driver") = s.driver.c_str();
    n.append_attribute("installed") = s.installed ? "true" : "false";
  }
  if (boardClass_) {
    pugi::xml_node c = machine.append_child("class");
    c.append_attribute("name") = kBoardSetupClassName;
    c.append_attribute("guid") = kBoardClassGuid;
  }
  for (const MachineDevice& d : devices_) {
    pugi::xml_node n = machine.append_child("device");
    n.append_attribute("instance") = d.instance.c_str();
    if (!d.classGuid.empty()) n.append_attribute("class") = d.classGuid.c_str();
    n.append_attribute("bus") = d.bus;
    n.append_attribute("address") = d.address;
    if (!d.parent.empty()) n.append_attribute("parent") = d.parent.c_str();
    n.append_attribute("present") = d.present;
    if (!d.service.empty()) n.append_attribute("service") = d.service.c_str();
    // Tests for presence, not emptiness: an upperFilters set to "" is still written, unlike the
    // empty strings around it, which are left out.
    if (d.upperFilters) n.append_attribute("upperFilters") = d.upperFilters->c_str();
    for (const auto& [guid, path] : d.interfaces) {
      pugi::xml_node i = n.append_child("interface");
      i.append_attribute("guid") = guid.c_str();
      i.append_attribute("path") = path.c_str();
    }
  }
  std::filesystem::path file = plat::machineDescriptionPath();
  // save_file does not create missing directories, so they must exist before it runs.
  std::filesystem::create_directories(file.parent_path());
  if (!doc.save_file(file.c_str())) throw std::runtime_error("cannot write the machine description");
}

}  // namespace korva_test
