// The synchronisation records of a board: the settings of its
// synchronisation input (mode, IRIG, controller coefficients, PTP) and of
// each of its three synchronisation-output connectors. The records are
// plain data inside the board record; the synchronisation properties write
// them, the timing updaters and sync-output back ends read them.
//
// Coded fields hold the index of their value within its kind, or a marker
// whole (0x7FFFFC00 not used, 0x7FFFF800 not known). Float fields hold
// 2147482624.0 (0x7FFFFC00 as a float) when not used.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "Scalar.h"

// A fresh record is all zero: mode 0 ("Disable"), every optional empty.
struct BOARD_ACQUISITION_SYNC_IN_PROP {
  std::uint32_t Mode = 0;
  std::optional<ScalarSteps> CorrectionLimit;
  std::uint32_t Protocol = 0;
  std::uint32_t DelayMechanism = 0;
  std::uint32_t IPMode = 0;
  std::uint32_t IRIGFormat = 0;
  std::uint32_t InvertedInput = 0;
  std::optional<ScalarSteps> CableLengthCompensation;
  float PropCoeff = 0.0f;
  float IntCoeff = 0.0f;
  float ControlValue = 0.0f;
  float majorSdoId = 0.0f;
  float minorSdoId = 0.0f;
  float DomainNumber = 0.0f;
  float Priority1 = 0.0f;
  float Priority2 = 0.0f;
  std::optional<ScalarSteps> FixedOffset;
  std::uint32_t TimeScale = 0;
  std::uint32_t UTCOffsetValid = 0;
  std::optional<ScalarSteps> UTCOffset;
  std::uint32_t AnnounceInterval = 0;
  std::uint32_t SyncInterval = 0;
  std::uint32_t DelayRequestInterval = 0;
  std::optional<FloatSteps> AnnounceReceiptTimeout;
  std::uint32_t TwoStepEnable = 0;
  std::uint32_t Profile = 0;
  std::uint32_t FollowUpInfo = 0;
  std::uint32_t PTPDestinationMac = 0;

  // Every setting not used; the mode stays.
  void reset();
};

// One synchronisation-output connector. A fresh record is all zero.
struct BOARD_ACQUISITION_SYNC_OUT_PROP {
  std::uint32_t Mode = 0;
  // Present once a frequency was set or defaulted.
  std::optional<RationalScalar> Frequency;
  std::uint32_t ContinuousOutput = 0;
  std::uint32_t Protocol = 0;
  std::uint32_t DelayMechanism = 0;
  std::uint32_t Profile = 0;
  std::uint32_t IPMode = 0;
  float majorSdoId = 0.0f;
  float minorSdoId = 0.0f;
  float DomainNumber = 0.0f;
  float Priority1 = 0.0f;
  float Priority2 = 0.0f;
  std::optional<ScalarSteps> FixedOffset;
  std::uint32_t TimeScale = 0;
  std::uint32_t UTCOffsetValid = 0;
  std::optional<ScalarSteps> UTCOffset;
  std::uint32_t AnnounceInterval = 0;
  std::uint32_t SyncInterval = 0;
  std::uint32_t DelayRequestInterval = 0;
  std::optional<FloatSteps> AnnounceReceiptTimeout;
  std::uint32_t TwoStepEnable = 0;
  std::uint32_t FollowUpInfo = 0;
  std::uint32_t PTPDestinationMac = 0;

  // Every setting not used; the mode stays.
  void reset();
};

// The connectors' places in the board record's array.
enum class SyncOutConnectorSlot { AUX = 0, BNC = 1, RJ45 = 2 };
inline constexpr int kSyncOutConnectorCount = 3;

namespace sync_records_detail {

// `record` as a fresh one with its mode kept and the listed coded and float
// settings not used (0x7FFFFC00, 2147482624.0).
template <class Record>
void resetKeepingMode(Record& record, std::initializer_list<std::uint32_t Record::*> codes,
                      std::initializer_list<float Record::*> values) {
  const std::uint32_t mode = record.Mode;
  record = Record{};
  record.Mode = mode;
  for (std::uint32_t Record::*code : codes) record.*code = 0x7FFFFC00u;
  for (float Record::*value : values) record.*value = 2147482624.0f;
}

}  // namespace sync_records_detail

inline void BOARD_ACQUISITION_SYNC_IN_PROP::reset() {
  using R = BOARD_ACQUISITION_SYNC_IN_PROP;
  sync_records_detail::resetKeepingMode(
      *this,
      {&R::Protocol, &R::DelayMechanism, &R::IPMode, &R::IRIGFormat, &R::InvertedInput, &R::TimeScale,
       &R::UTCOffsetValid, &R::AnnounceInterval, &R::SyncInterval, &R::DelayRequestInterval, &R::TwoStepEnable,
       &R::Profile, &R::FollowUpInfo, &R::PTPDestinationMac},
      {&R::PropCoeff, &R::IntCoeff, &R::ControlValue, &R::majorSdoId, &R::minorSdoId, &R::DomainNumber, &R::Priority1,
       &R::Priority2});
}

inline void BOARD_ACQUISITION_SYNC_OUT_PROP::reset() {
  using R = BOARD_ACQUISITION_SYNC_OUT_PROP;
  sync_records_detail::resetKeepingMode(
      *this,
      {&R::ContinuousOutput, &R::Protocol, &R::DelayMechanism, &R::Profile, &R::IPMode, &R::TimeScale,
       &R::UTCOffsetValid, &R::AnnounceInterval, &R::SyncInterval, &R::DelayRequestInterval, &R::TwoStepEnable,
       &R::FollowUpInfo, &R::PTPDestinationMac},
      {&R::majorSdoId, &R::minorSdoId, &R::DomainNumber, &R::Priority1, &R::Priority2});
}
