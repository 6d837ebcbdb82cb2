// The block evaluators against numpy's figures (reference/
// block_statistics.py and its table), the special samples, the counter
// and the digital-group statistics, read back as the protocol reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calculon.h"
#include "meas_details.h"
#include "meas_results.h"

namespace korva_cal {
namespace {

struct Reference {
  std::map<std::string, std::vector<double>> values;
  std::map<std::string, std::vector<double>> stats;  // MIN MAX AVG AVG2 RMS ACRMS
  struct Phase {
    std::string reference, channel;
    double degrees;
  };
  std::vector<Phase> phases;
};

const Reference& reference() {
  static const Reference table = [] {
    Reference r;
    std::ifstream in(std::string(KORVA_CAL_REFERENCE_DIR) + "/block_statistics.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string kind, name;
      words >> kind >> name;
      if (kind == "phase") {
        Reference::Phase p;
        p.reference = name;
        words >> p.channel >> p.degrees;
        r.phases.push_back(p);
        continue;
      }
      std::vector<double> numbers;
      for (double x; words >> x;) numbers.push_back(x);
      if (kind == "values") r.values[name] = numbers;
      if (kind == "stats") r.stats[name] = numbers;
    }
    return r;
  }();
  return table;
}

// The analog job's evaluators, in its order, over one store.
struct AnalogChain {
  std::shared_ptr<MeasResults> results = std::make_shared<MeasResults>();
  std::shared_ptr<MeasDetails> details = std::make_shared<MeasDetails>();

  void evaluate(const std::string& name, const std::vector<double>& values) {
    results->addChannel(name);
    details->blockSize = static_cast<int>(values.size());
    CalculonMinMax(name, results).evaluate(values);
    CalculonAvgRms(name, results).evaluate(values);
    CalculonPhase(name, results).evaluate(values);
    CalculonSpecialSamples(name, results, details).evaluate(values);
  }
};

// Equal to numpy's figure within a few units of the 12th digit, or within
// 1e-12 of zero where numpy's mean is rounding noise.
void expectClose(double actual, double expected, const std::string& what, double relative = 1e-12) {
  EXPECT_NEAR(actual, expected, 1e-12 + relative * std::fabs(expected)) << what;
}

TEST(BlockStatistics, MatchNumpysFigures) {
  const Reference& table = reference();
  ASSERT_GE(table.stats.size(), 6u) << "reference/block_statistics.txt not read";
  for (const auto& [name, expected] : table.stats) {
    AnalogChain chain;
    chain.evaluate(name, table.values.at(name));
    const ChannelResults r = chain.results->channelResults(name);
    const double actual[] = {r.MIN, r.MAX, r.AVG, r.AVG2, r.RMS, r.ACRMS};
    const char* fields[] = {"MIN", "MAX", "AVG", "AVG2", "RMS", "ACRMS"};
    for (int i = 0; i < 6; ++i) {
      // A ripple a billionth of its offset keeps some seven digits in any
      // one-pass form (numpy takes two passes); the sum of squares less the
      // squared mean would keep none.
      const bool illConditioned = name == "offset_ripple" && i == 5;
      expectClose(actual[i], expected[i], name + " " + fields[i], illConditioned ? 1e-7 : 1e-12);
    }
  }
}

TEST(BlockStatistics, AnswerTheCalibratorsTexts) {
  struct Case {
    std::vector<double> values;
    std::map<std::string, std::string> texts;
  };
  const Case cases[] = {
      {{1, 2, 3, 4},
       {{"MIN", "1"}, {"MAX", "4"}, {"AVG", "2.5"}, {"AVG2", "2.5"}, {"ACRMS", "1.11803"}, {"RMS", "2.73861"}}},
      {{5, 5, 5}, {{"ACRMS", "0"}, {"RMS", "5"}, {"ACT", "5"}}},
  };
  for (const Case& c : cases) {
    AnalogChain chain;
    chain.evaluate("AI0", c.values);
    for (const auto& [keyword, text] : c.texts) EXPECT_EQ(chain.results->resultText("AI0", keyword), text) << keyword;
  }
}

TEST(Phase, MatchesNumpysFiguresAgainstTheReference) {
  const Reference& table = reference();
  ASSERT_FALSE(table.phases.empty());
  for (const Reference::Phase& p : table.phases) {
    AnalogChain chain;
    chain.evaluate("AI0", table.values.at(p.reference));
    ASSERT_EQ(chain.results->referenceChannel(), "AI0");
    chain.evaluate("AI1", table.values.at(p.channel));
    const double phase = chain.results->channelResults("AI1").PHASE;
    if (p.channel == "inverted") {
      // The derivative test of an inverted sine sums to rounding noise: its
      // sign is no result.
      EXPECT_NEAR(std::fabs(phase), std::fabs(p.degrees), 1e-5) << p.channel;
      EXPECT_EQ(chain.results->resultText("AI1", "PHASE").substr(phase < 0 ? 1 : 0), "180");
    } else {
      EXPECT_NEAR(phase, p.degrees, 1e-5) << p.channel;
    }
    EXPECT_EQ(chain.results->resultText("AI0", "PHASE"), "0") << "the reference itself";
  }
}

TEST(Phase, ACorrelationPastOneIsCutToOne) {
  const std::vector<double> block = reference().values.at("noisy");
  std::vector<double> inverted = block;
  for (double& x : inverted) x = 5 - x;
  struct Case {
    const std::vector<double>* channel;
    const char* text;
  };
  for (const Case& c : {Case{&block, "0"}, Case{&inverted, "180"}}) {
    AnalogChain chain;
    chain.evaluate("AI0", block);
    // A reference deviation a little too small carries |c| past 1, as
    // rounding can: the phase is that of c = +-1, not NaN.
    chain.results->access().channelResults("AI0").ACRMS *= 1 - 1e-9;
    chain.evaluate("AI7", *c.channel);
    const std::string text = chain.results->resultText("AI7", "PHASE");
    EXPECT_EQ(text.substr(text[0] == '-' ? 1 : 0), c.text);
  }
  // Without that push the same block is within rounding of 0.
  AnalogChain chain;
  chain.evaluate("AI0", block);
  chain.evaluate("AI7", block);
  EXPECT_NEAR(chain.results->channelResults("AI7").PHASE, 0, 1e-5);
}

TEST(Phase, NoReferenceBlockLeavesThePhaseAlone) {
  AnalogChain chain;
  chain.results->addChannel("AI0");  // the reference, not evaluated yet
  chain.results->access().channelResults("AI1").PHASE = 33;
  chain.evaluate("AI1", {1, 2, 3});
  EXPECT_EQ(chain.results->resultText("AI1", "PHASE"), "33");
}

// blockSize scans of a ramp: value i is i.
std::vector<double> ramp(int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}

TEST(SpecialSamples, FilterPointsSpanTheNewestBlock) {
  auto results = std::make_shared<MeasResults>();
  auto details = std::make_shared<MeasDetails>();
  details->blockSize = 100;
  details->avgBlockCount = 2;
  details->filterPoints = 3;
  CalculonSpecialSamples samples("AI0", results, details);
  samples.evaluate(ramp(200));  // start 100, last 199
  EXPECT_EQ(results->specialSamplesText("AI0"), "100;150;199");
  EXPECT_EQ(results->resultText("AI0", "ACT"), "199");
  EXPECT_EQ(results->resultText("AI0", "DIFF"), "100; 199");
  EXPECT_EQ(results->resultText("AI0", "DIFF_FIRST"), "100; 199");
  // The first pair is taken once per start.
  std::vector<double> later = ramp(200);
  for (double& x : later) x += 1000;
  samples.evaluate(later);
  EXPECT_EQ(results->resultText("AI0", "DIFF_FIRST"), "100; 199");
  EXPECT_EQ(results->resultText("AI0", "DIFF"), "1100; 1199");
}

TEST(SpecialSamples, ABlockSizeLargerThanTheValuesStaysInsideThem) {
  auto results = std::make_shared<MeasResults>();
  auto details = std::make_shared<MeasDetails>();
  details->blockSize = 1000;  // changed after these 10 values were read
  details->filterPoints = 2;
  CalculonSpecialSamples("AI0", results, details).evaluate(ramp(10));
  EXPECT_EQ(results->specialSamplesText("AI0"), "0;9");
  EXPECT_EQ(results->resultText("AI0", "DIFF"), "0; 9");
}

TEST(SpecialSamples, TheTriggerCapturesInTheFirstHalfOfTheBlockOnly) {
  struct Case {
    int firstNegative;
    const char* trig;
  };
  const Case cases[] = {
      {0, "-1;99;99"},
      {49, "-1;99;50"},
      {50, "0;0;0"},
      {99, "0;0;0"},
  };
  for (const Case& c : cases) {
    auto results = std::make_shared<MeasResults>();
    auto details = std::make_shared<MeasDetails>();
    details->blockSize = 100;
    details->filterTrigger = 0;
    std::vector<double> block = ramp(100);
    for (int i = 0; i < c.firstNegative; ++i) block[static_cast<std::size_t>(i)] = 5;
    block[static_cast<std::size_t>(c.firstNegative)] = -1;
    CalculonSpecialSamples samples("AI0", results, details);
    samples.evaluate(block);
    EXPECT_EQ(results->resultText("AI0", "TRIG"), c.trig) << c.firstNegative;
    // An armed capture tries again on the next block; a taken one stays.
    samples.evaluate(std::vector<double>(100, -3));
    EXPECT_EQ(results->resultText("AI0", "TRIG"), c.firstNegative < 50 ? std::string(c.trig) : "-3;-3;99")
        << c.firstNegative;
  }
}

TEST(CounterEvaluator, TakesTheBlocksEnds) {
  auto results = std::make_shared<MeasResults>();
  CalculonCNT("CNT3", results).evaluate(std::vector<double>{10, 11, 200, 255});
  EXPECT_EQ(results->resultText("CNT3", "ACT"), "FF");
  EXPECT_EQ(results->resultText("CNT3", "DIFF"), "A; FF");
}

TEST(DigitalEvaluator, SpreadsTheBitsOverTheGroupsRecords) {
  struct Case {
    const char* group;
    int width;
    std::vector<double> words;
    int firstRecord;
    std::vector<std::string> avg;  // per bit, in bit order
  };
  const Case cases[] = {
      {"DI1", 8, {1, 1, 1, 1}, 8, {"1", "0", "0", "0", "0", "0", "0", "0"}},
      {"DIG", 8, {0x81, 0x01, 0x80, 0x00}, -8, {"0.5", "0", "0", "0", "0", "0", "0", "0.5"}},
      // A name whose digits are not its whole rest: as a name without.
      {"G1a", 8, {0xFF}, -8, {"1", "1", "1", "1", "1", "1", "1", "1"}},
  };
  for (const Case& c : cases) {
    auto results = std::make_shared<MeasResults>();
    std::vector<std::string> lines;
    CalculonDI evaluator(c.group, results, c.width, [&](const std::string& l) { lines.push_back(l); });
    evaluator.evaluate(c.words);
    for (int b = 0; b < c.width; ++b) {
      const std::string record = "DI" + std::to_string(c.firstRecord + b);
      EXPECT_EQ(results->resultText(record, "AVG"), c.avg[static_cast<std::size_t>(b)]) << c.group << " " << record;
    }
    EXPECT_EQ(lines.size(), std::string(c.group) == "G1a" ? 1u : 0u) << c.group;
  }
  auto results = std::make_shared<MeasResults>();
  CalculonDI("DI1", results, 8, [](const std::string&) {}).evaluate(std::vector<double>{1, 1, 1, 1});
  EXPECT_EQ(results->resultText("DI8", "ACRMS"), "0");
  EXPECT_EQ(results->resultText("DI1", "ACT"), "00000001");
  // Half set: the deviation of a fair bit.
  CalculonDI("DI0", results, 8, [](const std::string&) {}).evaluate(std::vector<double>{0, 1, 0, 1});
  EXPECT_EQ(results->resultText("DI0", "ACRMS"), "0.5");
}

}  // namespace
}  // namespace korva_cal
