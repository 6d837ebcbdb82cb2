// The scan descriptor items of a simulated 4130 LV board through the
// exports: before the rings exist no channel is in a scan, and the targets
// the items refuse.
#include "sim_support.h"

namespace korva_host {
namespace {

class ScanDescriptorDocument : public OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    ASSERT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 1);
  }
};

TEST_F(ScanDescriptorDocument, RefusedTargetsAndNoScanYet) {
  for (const char* item : {"scandescriptor", "scandescriptor_v2", "scandescriptor_v3"}) {
    SCOPED_TRACE(item);
    TextAnswer all = getText("BoardId0/aiall", item);
    EXPECT_EQ(all.result, ERR_NONE);
    EXPECT_EQ(all.text, "") << "no ring set up: no channel in a scan";
    EXPECT_EQ(getText("BoardId0/aigrp", item).result, ERR_TARGET_UNKNOWN);
    EXPECT_EQ(getText("BoardId0/AI99", item).result, 120012) << "a channel the board does not have";
  }
}

}  // namespace
}  // namespace korva_host
