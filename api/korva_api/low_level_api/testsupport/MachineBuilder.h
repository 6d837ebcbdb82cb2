// Writes the machine description that the device enumeration stand-ins
// read: board devices behind bridges, bridges with the filter interface.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korva_test {

struct MachineDevice {
  std::string instance;
  std::string classGuid;  // empty: not of a setup class
  std::uint32_t bus = 0;
  std::uint32_t address = 0;  // device number << 16 | function
  std::string parent;         // empty: below the root
  bool present = true;
  std::string service;
  std::optional<std::string> upperFilters;                      // names joined by ","
  std::vector<std::pair<std::string, std::string>> interfaces;  // guid, path
};

class MachineBuilder {
 public:
  static constexpr const char* kBoardClassGuid = "{4D36E97D-E325-11CE-BFC1-08002BE10318}";

  MachineBuilder& withBoardClass();
  // A <service> a device's upper filter can name.
  MachineBuilder& service(const std::string& name, const std::string& driver, bool installed);
  MachineBuilder& device(MachineDevice device);
  // A board of the class with the board interface, served by "korva".
  MachineBuilder& board(const std::string& instance, std::uint32_t bus, std::uint32_t dev,
                        const std::string& parent = "");
  // A PCI bridge; with the filter interface when `filtered`.
  MachineBuilder& bridge(const std::string& instance, std::uint32_t bus, std::uint32_t dev,
                         const std::string& parent = "", bool filtered = false);
  // Writes <root>/machine/devices.xml.
  void write() const;

  static std::string boardPath(const std::string& instance);

 private:
  struct Service {
    std::string name, driver;
    bool installed;
  };
  bool boardClass_ = false;
  std::vector<Service> services_;
  std::vector<MachineDevice> devices_;
};

}  // namespace korva_test
