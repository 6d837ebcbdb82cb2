// The driver's Avalon DMA path over the Avalon function's models.
#include "avalon_model_path.h"

#include <stdexcept>

namespace korva_test {

namespace {
constexpr std::uint64_t kModelBar0 = 0xD8000000, kModelBar2 = 0xDA000000;
constexpr std::uint32_t kModelBar0Bytes = 0x8000, kModelBar2Bytes = 0x1000;

kos::NTSTATUS add_plain_device(kos::Driver*, kos::DeviceInit* init) {
  kos::Device* device = nullptr;
  return kos::createDevice(init, 0, nullptr, &device);
}
}  // namespace

std::uint32_t AvalonModelPath::bar_read(int bar, std::uint32_t offset) {
  std::lock_guard<std::mutex> lock(function_lock);
  return bar == 0 ? dma.read32(offset) : fifos.read32(offset);
}

void AvalonModelPath::bar_write(int bar, std::uint32_t offset, std::uint32_t value) {
  std::lock_guard<std::mutex> lock(function_lock);
  if (bar == 0)
    dma.write32(offset, value);
  else
    fifos.write32(offset, value);
}

AvalonModelPath::AvalonModelPath(std::uint32_t ring_start, std::uint32_t ring_end, bool sgdma) {
  pcisim::AvalonFifos::Knobs knobs;
  knobs.sgdma = sgdma;
  fifos.setKnobs(knobs);
  object = kos::createDriverObject("avalon-path");
  kos::Driver* driver = nullptr;
  if (kos::createDriver(object, {add_plain_device, nullptr}, 0, &driver) != kos::STATUS_SUCCESS ||
      kos::addDevice(object, kos::DeviceProperties{}, &device) != kos::STATUS_SUCCESS)
    throw std::runtime_error("no device");
  device_object.device = device;
  irq.device = &device_object;
  kos::setDeviceDmaBus(device, &bus);
  bar0 = std::make_unique<MappedBar>(&space0_, kModelBar0, kModelBar0Bytes, 0, &device_object, &log);
  bar2 = std::make_unique<MappedBar>(&space2_, kModelBar2, kModelBar2Bytes, 2, &device_object, &log);
  korva::t_dma_xfer_init(&xfer, "av", korva::AVALON_XFER_MAX_LENGTH, korva::AVALON_XFER_MAX_ELEMENTS, &device_object,
                         &log);
  korva::av_fifo_init(&fifo, &bar2->bar, pcisim::AvalonFifos::kBase[0], ring_start, ring_end, &log);
  korva::av_fifo_write_start(&fifo);
  korva::av_fifo_write_end(&fifo);
  korva::av_dmactrlr_proxy_init(&proxy, 0, &fifo, &xfer, &irq, &bar0->bar, pcisim::AvalonMsgdma::kBase[0],
                                pcisim::AvalonMsgdma::kBase[0], &powers, &log);
  pio = korva::av_pio_new(&irq, &powers, &log, &bar2->bar, pcisim::AvalonFifos::kPio0);
  if (korva::power_prepare_all(&powers) != kos::STATUS_SUCCESS ||
      korva::power_resume_all(&powers) != kos::STATUS_SUCCESS)
    throw std::runtime_error("the path does not start");
  channel =
      korva::av_dma_channel_new("sync#0", &fifo, pio, pcisim::AvalonFifos::kOverflowBit[0], &proxy.ctrl, &xfer, &log);
  static const korva::t_dma_completion_ops kUserOps = {
      nullptr, nullptr,
      [](korva::t_dma_completion* c, std::uint64_t) { ++static_cast<AvalonModelPath*>(c->owner)->completions; },
      [](korva::t_dma_completion*, std::uint64_t) {}};
  user.ops = &kUserOps;
  user.owner = this;
  channel->channel.user = &user;
}

AvalonModelPath::~AvalonModelPath() {
  if (korva::av_dma_channel_idle(channel)) {
    channel->channel.user = nullptr;
    korva::av_dma_channel_delete(channel);
  }
  korva::power_release_all(&powers);
  korva::av_dmactrlr_proxy_destroy(&proxy, &powers);
  korva::power_unregister(&powers, &pio->power);
  korva::av_pio_delete(pio);
  if (xfer.state == korva::XFER_IDLE) korva::t_dma_xfer_destroy(&xfer);
  bar0.reset();
  bar2.reset();
  kos::setDeviceDmaBus(device, nullptr);
  kos::removeDevice(device);
  kos::deleteDriverObject(object);
}

bool AvalonModelPath::produce(const std::uint8_t* data, std::size_t packets, std::size_t packet_bytes) {
  std::lock_guard<std::mutex> lock(function_lock);
  for (std::size_t i = 0; i < packets; ++i)
    if (!fifos.push(pcisim::AvalonFifos::kSync0, data + i * packet_bytes, packet_bytes)) return false;
  return true;
}

bool AvalonModelPath::move(korva::t_mem* memory, const korva::t_ring_chunks& reservation) {
  const std::uint64_t before = completions;
  ch()->ops->start_dma(ch(), memory, &reservation);
  // The demultiplexer's part for the engine's line.
  for (int served = 0; completions == before && served < 64; ++served) {
    irq.lock.acquire();
    const std::uint32_t claimed = proxy.irq_handler.ops->isr(&proxy.irq_handler);
    irq.lock.release();
    if (!claimed) break;
    proxy.irq_handler.ops->deferred(&proxy.irq_handler);
  }
  return completions != before;
}

std::uint32_t AvalonModelPath::fifo_reg(std::uint32_t reg) {
  std::lock_guard<std::mutex> lock(function_lock);
  return fifos.read32(pcisim::AvalonFifos::kBase[0] + reg);
}

}  // namespace korva_test
