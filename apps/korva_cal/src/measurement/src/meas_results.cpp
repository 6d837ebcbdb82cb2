// The results store and its keyword table.
#include "meas_results.h"

#include <cstddef>

#include "channel_result_formatter.h"
#include "struct_member.h"

namespace korva_cal {

MeasResults::MeasResults() : members_(std::make_unique<ResultMembers>()) {
  registerResultMembers();
  ResultMembers* m = members_.get();
  const auto hex = [](const char* name, const char* format) {
    return std::make_shared<const FilterT<unsigned>>(name, format);
  };
  formatters_["ACT"] = std::make_shared<FilteredChannelResultFormatterT<double>>(
      "ACT", m, FilterList{hex("DI", "{:08X}"), hex("CNT", "{:X}")});
  formatters_["DIFF"] = std::make_shared<FilteredChannelResultFormatterPairT>("DIFF1_actual", "DIFF2_actual", m,
                                                                              FilterList{hex("CNT", "{:X}")});
  for (const char* field : {"MIN", "MAX", "AVG", "AVG2", "RMS", "ACRMS", "PHASE"})
    formatters_[field] = std::make_shared<ChannelResultFormatterT<double>>(field, m);
  formatters_["DIFF_FIRST"] = std::make_shared<ChannelResultFormatterPairT>("DIFF1_first", "DIFF2_first", m);
  formatters_["TRIG"] =
      std::make_shared<ChannelResultFormatterStringT<double>>("DIFF1_trigger;DIFF2_trigger;DIFF_length", m);
  formatters_["LASTFRAME"] = std::make_shared<ChannelResultFormatterCANFD>("LASTFRAME", m);
}

MeasResults::~MeasResults() = default;

void MeasResults::registerResultMembers() {
  ResultMembers& m = *members_;
#define KORVA_CAL_RESULT_MEMBER(field, type) \
  m.addMember<type>(#field, static_cast<std::int32_t>(offsetof(ChannelResults, field)))
  KORVA_CAL_RESULT_MEMBER(MIN, double);
  KORVA_CAL_RESULT_MEMBER(MAX, double);
  KORVA_CAL_RESULT_MEMBER(ACT, double);
  KORVA_CAL_RESULT_MEMBER(AVG, double);
  KORVA_CAL_RESULT_MEMBER(AVG2, double);
  KORVA_CAL_RESULT_MEMBER(RMS, double);
  KORVA_CAL_RESULT_MEMBER(ACRMS, double);
  KORVA_CAL_RESULT_MEMBER(PHASE, double);
  KORVA_CAL_RESULT_MEMBER(DIFF1_actual, double);
  KORVA_CAL_RESULT_MEMBER(DIFF2_actual, double);
  KORVA_CAL_RESULT_MEMBER(DIFF1_first, double);
  KORVA_CAL_RESULT_MEMBER(DIFF2_first, double);
  KORVA_CAL_RESULT_MEMBER(DIFF1_trigger, double);
  KORVA_CAL_RESULT_MEMBER(DIFF2_trigger, double);
  KORVA_CAL_RESULT_MEMBER(DIFF_length, std::uint32_t);
#undef KORVA_CAL_RESULT_MEMBER
}

ChannelResults& MeasResults::Access::channelResults(const std::string& name) { return store_->results_[name]; }

void MeasResults::addChannelLocked(const std::string& name) {
  results_.try_emplace(name);
  if (referenceChannel_.empty() && name.compare(0, 2, "AI") == 0) referenceChannel_ = name;
}

void MeasResults::addChannel(const std::string& name) {
  std::lock_guard lock(mutex_);
  addChannelLocked(name);
}

ChannelResults MeasResults::channelResults(const std::string& name) {
  std::lock_guard lock(mutex_);
  return results_[name];
}

void MeasResults::attachJob(const std::string& name) {
  std::lock_guard lock(mutex_);
  ++liveJobs_[name];
  addChannelLocked(name);
}

void MeasResults::detachJob(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto at = liveJobs_.find(name);
  if (at != liveJobs_.end() && --at->second == 0) liveJobs_.erase(at);
}

void MeasResults::resetChannels(const std::string& prefix, int channel) {
  std::lock_guard lock(mutex_);
  if (channel == kAllChannels) {
    std::erase_if(results_, [&](const auto& entry) { return entry.first.find(prefix) != std::string::npos; });
    return;
  }
  results_.erase(prefix + std::to_string(channel));
}

void MeasResults::clear() {
  std::lock_guard lock(mutex_);
  results_.clear();
  referenceDerivative_.clear();
  referenceAc_.clear();
  // A reference no job measures any more would hold PHASE at its last
  // value for good; the next analog channel added takes over instead.
  if (!liveJobs_.count(referenceChannel_)) referenceChannel_.clear();
  valid_.store(false);
}

std::string MeasResults::referenceChannel() const {
  std::lock_guard lock(mutex_);
  return referenceChannel_;
}

std::string MeasResults::resultText(const std::string& channel, const std::string& keyword) const {
  std::lock_guard lock(mutex_);
  const auto record = results_.find(channel);
  const auto formatter = formatters_.find(keyword);
  if (record == results_.end() || formatter == formatters_.end()) return kNoResult;
  return formatter->second->format(channel, record->second);
}

std::string MeasResults::specialSamplesText(const std::string& channel) const {
  std::lock_guard lock(mutex_);
  const auto record = results_.find(channel);
  if (record == results_.end()) return kNoResult;
  std::string text;
  for (double value : record->second.samples) text += formatGeneral(value) + ";";
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace korva_cal
