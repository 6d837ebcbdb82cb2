// The three sync-output back ends a board description can name.
#pragma once
#include <string>

#include "SyncOutBackend.h"

namespace sync_out {

// A fractional divider on frequency output 1 for every connector.
class SyncOutBackendCC2Compatible final : public IfSyncOutBackend {
 public:
  using IfSyncOutBackend::IfSyncOutBackend;
  // The whole part of the request: the divider uses no more.
  RationalScalar adjustFrequency(const Prop::Property* frequencyProperty, const RationalScalar& requested) override;
  int updateImplicitSettings(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector) override;
  int setupFrequency(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector,
                     const RationalScalar& frequency, const Prop::Property* frequencyProperty) override;
  int setupContinuousOut(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector) override;
};

// The Bresk modules: no frequency output; every frequency is 1.
class SyncOutBackendBRESKCompatible final : public IfSyncOutBackend {
 public:
  using IfSyncOutBackend::IfSyncOutBackend;
  RationalScalar adjustFrequency(const Prop::Property* frequencyProperty, const RationalScalar& requested) override;
  int updateImplicitSettings(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector) override;
  int setupFrequency(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector,
                     const RationalScalar& frequency, const Prop::Property* frequencyProperty) override;
  int setupContinuousOut(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector) override;
};

// One internal signal per connector and mode, named by the description,
// divided from the "Numerator" clock; the acquisition's start condition
// names the signal of a continuously running output.
class SyncOutBackendTimingV3Compatible final : public IfSyncOutBackend {
 public:
  using IfSyncOutBackend::IfSyncOutBackend;
  // Numerator / D for the whole divisor D nearest to Numerator / request;
  // the request itself when there is no divisor (no "Numerator", or a
  // request above twice the clock).
  RationalScalar adjustFrequency(const Prop::Property* frequencyProperty, const RationalScalar& requested) override;
  int updateImplicitSettings(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector) override;
  int setupFrequency(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector,
                     const RationalScalar& frequency, const Prop::Property* frequencyProperty) override;
  int setupContinuousOut(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector) override;
};

}  // namespace sync_out
