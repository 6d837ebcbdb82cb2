// The block evaluators: each computes the numbers of one channel from the
// converted values of one block and writes them into the channel's record
// in the results store. The analog job runs MinMax, AvgRms, Phase and
// SpecialSamples in that order, so that the last two see this block's AVG
// and ACRMS.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "measurement_log.h"

namespace korva_cal {

class MeasResults;
struct MeasDetails;

class Calculon {
 public:
  Calculon(std::string name, std::shared_ptr<MeasResults> results)
      : name_(std::move(name)), results_(std::move(results)) {}
  virtual ~Calculon() = default;
  // Never called with an empty block.
  virtual void evaluate(std::span<const double> values) = 0;

  const std::string& name() const { return name_; }

 protected:
  MeasResults& results() const { return *results_; }

 private:
  std::string name_;
  std::shared_ptr<MeasResults> results_;
};

// MIN and MAX; a NaN never replaces either.
class CalculonMinMax final : public Calculon {
 public:
  using Calculon::Calculon;
  void evaluate(std::span<const double> values) override;
};

// AVG (running mean), AVG2 (sum / n), RMS and ACRMS in their population
// forms.
class CalculonAvgRms final : public Calculon {
 public:
  using Calculon::Calculon;
  void evaluate(std::span<const double> values) override;
};

// The reference channel fills the reference vectors and answers PHASE 0;
// any other channel its phase against the reference's latest block, in
// degrees, negative when it lags by the derivative test.
class CalculonPhase final : public Calculon {
 public:
  using Calculon::Calculon;
  void evaluate(std::span<const double> values) override;
};

// ACT, the difference pairs, the trigger capture and the filter points of
// the newest block of the values handed in.
class CalculonSpecialSamples final : public Calculon {
 public:
  CalculonSpecialSamples(std::string name, std::shared_ptr<MeasResults> results, std::shared_ptr<MeasDetails> details)
      : Calculon(std::move(name), std::move(results)), details_(std::move(details)) {}
  void evaluate(std::span<const double> values) override;

 private:
  std::shared_ptr<MeasDetails> details_;
};

// ACT and the actual difference pair of a counter.
class CalculonCNT final : public Calculon {
 public:
  using Calculon::Calculon;
  void evaluate(std::span<const double> values) override;
};

// ACT of a digital group and, per bit, the share of samples with the bit
// set (AVG) and its deviation (ACRMS), in the records "DI" + bit number.
class CalculonDI final : public Calculon {
 public:
  CalculonDI(std::string name, std::shared_ptr<MeasResults> results, int width, const MeasLog& log);
  void evaluate(std::span<const double> values) override;

  int groupIndex() const { return groupIndex_; }

 private:
  int width_;
  int groupIndex_;
};

}  // namespace korva_cal
