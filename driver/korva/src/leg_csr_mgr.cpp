// The legacy FPGA's DMA control/status register.
#include "korva/leg_csr_mgr.h"

#include "korva/korva_fatal.h"
#include "kos/clock.h"
#include "kos/trace.h"

namespace korva {
namespace {

leg_csr_mgr* csr_of(t_power* p) { return reinterpret_cast<leg_csr_mgr*>(p); }

// BAR 0 is mapped whenever these run (its object is prepared first), and
// the CSR lies within it, so a refused access is a broken invariant.
std::uint32_t csr_read(leg_csr_mgr* csr) {
  std::uint32_t v = 0;
  if (!t_bar_read32(csr->bar0, LEG_CSR_REG, &v)) kos::fatal(FATAL_LEG_CSR_OUTSIDE_BAR);
  return v;
}

void csr_write(leg_csr_mgr* csr, std::uint32_t value) {
  if (!t_bar_write32(csr->bar0, LEG_CSR_REG, value)) kos::fatal(FATAL_LEG_CSR_OUTSIDE_BAR);
}

// Sets the stop bit and waits until the engine took it and is off; false
// (with the line saying what stuck) otherwise. Called with the lock held.
bool stop_engine(leg_csr_mgr* csr, std::uint32_t engine) {
  const std::uint32_t stop = leg_csr_stop_bit(engine);
  csr_write(csr, csr_read(csr) | stop);
  bool taken = false;
  for (int i = 0; i < 1999; ++i) {
    if (!(csr_read(csr) & stop)) {
      taken = true;
      break;
    }
    kos::stallUs(50);
  }
  if (!taken) {
    log_error(csr->log, "CSR: stop DMA#%u: stop-bit did not clear", engine);
    return false;
  }
  if (csr_read(csr) & leg_csr_on_bit(engine)) {
    log_error(csr->log, "CSR: stop DMA#%u: on-bit did not clear", engine);
    return false;
  }
  return true;
}

kos::NTSTATUS csr_prepare(t_power* p) {
  leg_csr_mgr* csr = csr_of(p);
  csr->lock.acquire();
  const std::uint32_t v = csr_read(csr);
  for (std::uint32_t engine = 0; engine < 2; ++engine) {
    if (v & leg_csr_on_bit(engine)) {
      log_error(csr->log, "CSR: init dma: #%u still on after reset?", engine);
      kos::fatal(FATAL_LEG_CSR_ON_AFTER_RESET);
    }
  }
  csr_write(csr, LEG_CSR_INIT);
  csr->lock.release();
  return kos::STATUS_SUCCESS;
}

void csr_release(t_power* p) {
  leg_csr_mgr* csr = csr_of(p);
  csr->lock.acquire();
  if (csr_read(csr) & (leg_csr_on_bit(0) | leg_csr_on_bit(1))) kos::fatal(FATAL_LEG_CSR_ON_AT_RELEASE);
  csr->lock.release();
}

kos::NTSTATUS csr_resume(t_power* p) {
  leg_csr_mgr* csr = csr_of(p);
  csr->lock.acquire();
  if (csr->started[0] || csr->started[1]) kos::fatal(FATAL_LEG_CSR_STARTED_AT_RESUME);
  // Both engines are asked even when the first does not answer, so the
  // log names every engine that is stuck.
  const bool first = stop_engine(csr, 0);
  const bool second = stop_engine(csr, 1);
  csr->lock.release();
  if (first && second) return kos::STATUS_SUCCESS;
  log_error(csr->log, "probe device: CSR bits don't move");
  return LEG_CSR_STUCK;
}

void csr_del(t_power* p) { leg_csr_mgr_delete(csr_of(p)); }

const t_power_ops kCsrOps = {csr_del, nullptr, csr_prepare, csr_release, nullptr, csr_resume};

}  // namespace

leg_csr_mgr* leg_csr_mgr_new(t_power_list* powers, const t_log* log, t_bar* bar0) {
  leg_csr_mgr* csr = pool_new<leg_csr_mgr>();
  if (!csr) return nullptr;
  csr->power.ops = &kCsrOps;
  csr->power.name = "leg_csr_mgr";
  csr->bar0 = bar0;
  csr->log = log;
  power_register(powers, &csr->power);
  return csr;
}

void leg_csr_mgr_delete(leg_csr_mgr* csr) { pool_delete(csr); }

void leg_csr_reset(leg_csr_mgr* csr, std::uint32_t engine) {
  csr->lock.acquire();
  const std::uint32_t v = csr_read(csr);
  csr_write(csr, v | leg_csr_reset_bit(engine));
  kos::stallUs(16000);
  csr_write(csr, v & ~leg_csr_reset_bit(engine));
  csr->lock.release();
}

}  // namespace korva
