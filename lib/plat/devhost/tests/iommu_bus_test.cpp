// The device host's DMA bus over the machine's IOMMU: a driver's common
// buffer reaches the functions' engines while it exists, and no longer once
// the driver deleted it, by itself or with its enabler.
#include <gtest/gtest.h>

#include <cstdint>

#include "devhost/MachineTime.h"
#include "kos/device.h"
#include "kos/dma.h"
#include "pcisim/Iommu.h"

namespace {

kos::NTSTATUS addNothing(kos::Driver*, kos::DeviceInit* init) {
  kos::Device* device = nullptr;
  return kos::createDevice(init, 0, nullptr, &device);
}

class IommuBusTest : public testing::Test {
 protected:
  void SetUp() override {
    object_ = kos::createDriverObject("iommu");
    kos::Driver* driver = nullptr;
    ASSERT_EQ(kos::createDriver(object_, {addNothing, nullptr}, 0, &driver), kos::STATUS_SUCCESS);
    ASSERT_EQ(kos::addDevice(object_, kos::DeviceProperties{}, &device_), kos::STATUS_SUCCESS);
    kos::setDeviceDmaBus(device_, &bus_);
    ASSERT_EQ(kos::dmaEnablerCreate(device_, {kos::DmaProfile::ScatterGather32, 4096}, &enabler_), kos::STATUS_SUCCESS);
  }
  void TearDown() override {
    kos::dmaEnablerDelete(enabler_);
    kos::removeDevice(device_);
    kos::deleteDriverObject(object_);
  }
  // What an engine writing one byte at each page of the buffer finds.
  bool reached(std::uint64_t busAddress, std::size_t length) {
    const std::uint8_t byte = 0x5A;
    for (std::size_t at = 0; at < length; at += 4096)
      if (!iommu_.write(busAddress + at, &byte, 1)) return false;
    return true;
  }

  pcisim::Iommu iommu_;
  devhost::IommuBus bus_{iommu_};
  kos::DriverObject* object_ = nullptr;
  kos::Device* device_ = nullptr;
  kos::DmaEnabler* enabler_ = nullptr;
};

TEST_F(IommuBusTest, ADeletedCommonBufferNoLongerReachesTheEngines) {
  for (const bool withEnabler : {false, true}) {
    SCOPED_TRACE(withEnabler ? "with its enabler" : "by itself");
    kos::CommonBuffer* buffer = nullptr;
    ASSERT_EQ(kos::commonBufferCreate(enabler_, 3 * 4096, &buffer), kos::STATUS_SUCCESS);
    const std::uint64_t bus = kos::commonBufferBusAddress(buffer);
    EXPECT_EQ(iommu_.mappedPages(), 3u);
    EXPECT_TRUE(reached(bus, 3 * 4096));
    EXPECT_EQ(static_cast<std::uint8_t*>(kos::commonBufferVirtualAddress(buffer))[4096], 0x5A);
    if (withEnabler) {
      kos::dmaEnablerDelete(enabler_);
      ASSERT_EQ(kos::dmaEnablerCreate(device_, {kos::DmaProfile::ScatterGather32, 4096}, &enabler_),
                kos::STATUS_SUCCESS);
    } else {
      kos::commonBufferDelete(buffer);
    }
    EXPECT_EQ(iommu_.mappedPages(), 0u);
    EXPECT_FALSE(reached(bus, 3 * 4096)) << "an engine would write into memory given back";
  }
}

}  // namespace
