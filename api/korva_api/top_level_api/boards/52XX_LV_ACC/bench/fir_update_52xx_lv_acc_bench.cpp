// One channel's FIR update at the 20 kHz preset (three stages, Kaiser, 255
// taps): the design and quantisation of the stages followed by the
// coefficient writer, beside the writer alone with the same coefficients
// (the baseline). The register functions do nothing. The rows
// "strobe_pauses:1" keep the twelve 1 ms pauses a board waits, so they take
// as long as the update of a board's channel takes. Goal, for that pair: the
// update at most 3 times the writer alone, so a full update of six channels
// stays quick. The rows "strobe_pauses:0" skip the pauses and show the work
// on the CPU alone, where the design of the stages is most of the update
// (tens of times the writer's register loop); they carry no goal, as the
// pauses a board waits are what a host sees.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "AntiAliasingPresets52xxLvAcc.h"
#include "ChannelUpdateAI_52XX_LV_ACC.h"
#include "FirFilterCalculation.h"
#include "KorvaConfig.h"
#include "korva_core/DriverState.h"

namespace {

constexpr double kClock = 2000000.0;

BOARD_AI_CHANNEL_PROP presetRecord() {
  BOARD_AI_CHANNEL_PROP record{};
  record.FIRWindow = 7;
  record.FIRTapsLength = 255;
  paramupdateai::applyAntiAliasingPreset(paramupdateai::findAntiAliasingPreset(20000), record);
  return record;
}

korva_fir::KorvaFIRWriter quietWriter(bool pauses = false) {
  g_simulatedMode = !pauses;
  KorvaConfig::getInstance().setValue("sleeps/skip", pauses ? "false" : "true");
  return korva_fir::KorvaFIRWriter([](int, int, std::uint32_t, std::uint32_t) { return 1; },
                                   [](int, int, std::uint32_t) { return std::uint32_t{0}; },
                                   {0x700, 32, 0x780, 0x784, 0x788, 0x78C, 6});
}

void BM_Baseline_WriterOnly_20kHz(benchmark::State& state) {
  korva_fir::KorvaFIRWriter writer = quietWriter(state.range(0) != 0);
  const auto stages = paramupdateai::designLvAccFirStages(presetRecord(), kClock).stages;
  for (auto _ : state) benchmark::DoNotOptimize(writer.updateFIRFilter(0, 0, stages));
}

void BM_Update_DesignQuantiseWrite_20kHz(benchmark::State& state) {
  korva_fir::KorvaFIRWriter writer = quietWriter(state.range(0) != 0);
  const BOARD_AI_CHANNEL_PROP record = presetRecord();
  for (auto _ : state) {
    const paramupdateai::LvAccFirStages designed = paramupdateai::designLvAccFirStages(record, kClock);
    benchmark::DoNotOptimize(writer.updateFIRFilter(0, 0, designed.stages));
  }
}

BENCHMARK(BM_Baseline_WriterOnly_20kHz)->ArgName("strobe_pauses")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update_DesignQuantiseWrite_20kHz)->ArgName("strobe_pauses")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
