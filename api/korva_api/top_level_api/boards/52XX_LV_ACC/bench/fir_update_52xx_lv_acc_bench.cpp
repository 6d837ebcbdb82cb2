// One channel's FIR update at the 20 kHz preset (three stages, Kaiser, 255
// taps): the design and quantisation of the stages followed by the
// coefficient writer, beside the writer alone with the same coefficients
// (the baseline). The register functions do nothing; a second thread is
// alive, as in a host's process.
//
// The rows "strobe_pauses:1" keep the twelve 1 ms pauses a board waits, so
// they take as long as the update of a board's channel takes: there the
// update is the writer's time and a little more (a host sees the pauses),
// and the pair says nothing of the design's cost.
//
// The rows "strobe_pauses:0" skip the pauses and are the pair with a goal:
// the work on the CPU. Goal: an update whose window was made before (a
// board's second channel on, and every stage after the first) at most 10
// times the writer alone, an update that makes its window
// (BM_Update_FreshWindow_20kHz) at most 15 times. Its floor is the design
// itself: for each stage 128 sines of the kernel and, with a fresh window,
// the Bessel series of 128 window points, against a writer that only walks
// its 3 x 128 words through register functions that return at once; no
// update gets within a few times of that loop.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "AntiAliasingPresets52xxLvAcc.h"
#include "ChannelUpdateAI_52XX_LV_ACC.h"
#include "FirFilterCalculation.h"
#include "KorvaConfig.h"
#include "korva_core/DriverState.h"
#include "korva_test/bench_threads.h"

namespace {

const korva_test::SecondThread g_secondThread;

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
  state.SetLabel(korva_test::processLabel());
}

void BM_Update_DesignQuantiseWrite_20kHz(benchmark::State& state) {
  korva_fir::KorvaFIRWriter writer = quietWriter(state.range(0) != 0);
  const BOARD_AI_CHANNEL_PROP record = presetRecord();
  for (auto _ : state) {
    const paramupdateai::LvAccFirStages designed = paramupdateai::designLvAccFirStages(record, kClock);
    benchmark::DoNotOptimize(writer.updateFIRFilter(0, 0, designed.stages));
  }
  state.SetLabel(korva_test::processLabel());
}

// The update of a channel whose window is not the last one made on this
// thread: the first channel of a board, or one after another design. The
// tap count alternates (255, 253), so each update makes its window once
// and its other two stages take it.
void BM_Update_FreshWindow_20kHz(benchmark::State& state) {
  korva_fir::KorvaFIRWriter writer = quietWriter(state.range(0) != 0);
  BOARD_AI_CHANNEL_PROP records[2] = {presetRecord(), presetRecord()};
  records[1].FIRTapsLength = 253;
  std::size_t next = 0;
  for (auto _ : state) {
    const paramupdateai::LvAccFirStages designed = paramupdateai::designLvAccFirStages(records[next], kClock);
    benchmark::DoNotOptimize(writer.updateFIRFilter(0, 0, designed.stages));
    next ^= 1;
  }
  state.SetLabel(korva_test::processLabel());
}

BENCHMARK(BM_Baseline_WriterOnly_20kHz)->ArgName("strobe_pauses")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update_DesignQuantiseWrite_20kHz)->ArgName("strobe_pauses")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update_FreshWindow_20kHz)->ArgName("strobe_pauses")->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
