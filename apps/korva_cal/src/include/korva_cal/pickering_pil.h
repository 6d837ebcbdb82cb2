// The relay module: Pickering's relay library bound at run time, its cards
// found and named, and the four operations the protocol's relay commands
// need. The library lies outside the system; only its ten entry points are
// relied on.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace pickering_pil {

class PickeringPilInterface {
 public:
  PickeringPilInterface();
  // Closes the cards and unloads the library when it is loaded.
  ~PickeringPilInterface();
  PickeringPilInterface(const PickeringPilInterface&) = delete;
  PickeringPilInterface& operator=(const PickeringPilInterface&) = delete;

  // Loads "Pilpxi.dll" (once; a later call searches the cards again) and
  // opens the cards it finds.
  void init();
  std::string infoText() const;

  // Each answers false with an error text when the module is not ready or
  // the library call fails.
  bool interlockState(std::uint32_t card, std::uint32_t subUnit, bool& state, std::string& error) const;
  bool viewBit(std::uint32_t card, std::uint32_t subUnit, std::uint32_t bit, bool& state, std::string& error) const;
  bool opBit(std::uint32_t card, std::uint32_t subUnit, std::uint32_t bit, bool close, std::string& error) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pickering_pil
