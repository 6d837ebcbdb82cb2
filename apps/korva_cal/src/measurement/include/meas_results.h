// The one store of evaluated results of the calibration server: a record
// per channel name, the phase reference channel with its two work vectors,
// the "results exist since the last start" flag, and the formatters that
// answer the result keywords. The measurement thread writes while the
// command worker formats answers, so every access to the records, the
// reference data and the registry goes through one mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "channel_result_formatter.h"
#include "channel_results.h"
#include "result_members.h"

namespace korva_cal {

class MeasResults {
 public:
  // The channel number of resetChannels that means every channel.
  static constexpr int kAllChannels = 100000;
  static constexpr const char* kNoResult = kNoResultText;

  MeasResults();
  ~MeasResults();
  MeasResults(const MeasResults&) = delete;
  MeasResults& operator=(const MeasResults&) = delete;

  // Holds the store's lock while it lives: the evaluators write records
  // and the reference vectors through it.
  class Access {
   public:
    // The record of `name`, made zero when missing.
    ChannelResults& channelResults(const std::string& name);
    std::vector<double>& referenceAc() { return store_->referenceAc_; }
    std::vector<double>& referenceDerivative() { return store_->referenceDerivative_; }
    const std::string& referenceChannel() const { return store_->referenceChannel_; }

   private:
    friend class MeasResults;
    explicit Access(MeasResults* store) : store_(store), lock_(store->mutex_) {}
    MeasResults* store_;
    std::unique_lock<std::mutex> lock_;
  };
  Access access() { return Access(this); }

  // Makes sure `name` has a record; the first name beginning with "AI"
  // becomes the reference channel.
  void addChannel(const std::string& name);
  // A copy of the record of `name`, made zero when missing.
  ChannelResults channelResults(const std::string& name);
  // A measurement job names the channel it writes while it lives, so that
  // clear keeps the reference channel only while a job still measures it.
  void attachJob(const std::string& name);
  void detachJob(const std::string& name);

  // Drops every record whose name contains `prefix` (kAllChannels), or
  // the one named `prefix` + `channel`: until an evaluation writes them
  // again they answer "No result", never 0 as a value.
  void resetChannels(const std::string& prefix, int channel);
  // Drops every record and the reference vectors and marks the results
  // invalid; the reference channel stays while a job of that name lives.
  void clear();

  void setValid(bool valid) { valid_.store(valid); }
  bool isValid() const { return valid_.load(); }
  // An evaluation wrote its results: valid, and one more evaluation.
  void evaluationEnded() {
    evaluations_.fetch_add(1);
    valid_.store(true);
  }
  // The evaluations ended since the store was made.
  std::uint64_t evaluations() const { return evaluations_.load(); }
  std::string referenceChannel() const;

  // "No result" for an absent channel or keyword (case-sensitive).
  std::string resultText(const std::string& channel, const std::string& keyword) const;
  // The special samples as "{:G}" joined by ";"; "No result" for an absent
  // channel.
  std::string specialSamplesText(const std::string& channel) const;

 private:
  void registerResultMembers();
  void addChannelLocked(const std::string& name);

  // Guards everything below but `valid_`, and the registry's current
  // record.
  mutable std::mutex mutex_;
  std::map<std::string, ChannelResults> results_;
  std::vector<double> referenceDerivative_;
  std::vector<double> referenceAc_;
  std::string referenceChannel_;
  std::map<std::string, int> liveJobs_;
  std::unique_ptr<ResultMembers> members_;
  std::atomic<bool> valid_{false};
  std::atomic<std::uint64_t> evaluations_{0};
  std::map<std::string, std::shared_ptr<const ChannelResultFormatter>> formatters_;
};

}  // namespace korva_cal
