// A machine with board devices served by the board driver model, the
// device-access mode at its load value and fresh per-board records.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DevAccess.h"
#include "KorvaDriverModel.h"
#include "MachineBuilder.h"
#include "korva_core/Seams.h"
#include "korva_test/plat_root.h"

namespace korva_test {

inline std::string boardInstance(int i) { return "PCI\\VEN_1172&DEV_0DE4&SUBSYS_00000000\\4&" + std::to_string(i); }

class LowLevelFixture : public PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    driver = KorvaDriverModel::install();
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    korva_seams::clearAllSeams();
    for (auto& record : g_boardProps) initBoardProp(nullptr, record);
    g_boardCount = 0;
  }
  void TearDown() override {
    for (plat::HANDLE h : opened) plat::CloseHandle(h);
    KorvaDriverModel::uninstall();
    korva_seams::clearAllSeams();
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    PlatRootFixture::TearDown();
  }

  // `count` boards on bus 3 + i, in enumeration order.
  void makeBoards(int count) {
    MachineBuilder machine;
    machine.withBoardClass();
    for (int i = 0; i < count; ++i) {
      machine.board(boardInstance(i), 3 + i, 0);
      boards.push_back(driver->addBoard(boardInstance(i)));
    }
    machine.write();
  }

  // Opens board device n and remembers the handle for clean-up.
  plat::HANDLE open(int n) {
    BOARD_PROP record;
    EXPECT_EQ(DevDeviceOpen(n, "", record), ApiSuccess);
    opened.push_back(record.hDevice);
    return record.hDevice;
  }

  std::shared_ptr<KorvaDriverModel> driver;
  std::vector<std::shared_ptr<KorvaBoardModel>> boards;
  std::vector<plat::HANDLE> opened;
};

}  // namespace korva_test
