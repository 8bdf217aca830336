// Frame rates of the emulator's frame source at 1080p: the free-running ring as the device face
// delivers it (one copy into the host's buffer per frame), and the paced renderer per format.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "frames/frame_source.h"

namespace camemu {
namespace {

MediaType FullHd(PixelFormat format) { return {format, 1920, 1080, 30, 1}; }

void ReportFps(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FreeRunningDelivery(benchmark::State& state) {
  const MediaType type = FullHd(PixelFormat::YUY2);
  auto source = MakeFrameSource(type, true);
  std::vector<uint8_t> host(MaxFrameBytes(type));
  uint64_t sequence = 0;
  for (auto _ : state) {
    const std::span<const uint8_t> frame = source->Frame(sequence++);
    std::memcpy(host.data(), frame.data(), frame.size());
    benchmark::DoNotOptimize(host.data());
    benchmark::ClobberMemory();
  }
  ReportFps(state);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(host.size()));
}
BENCHMARK(BM_FreeRunningDelivery);

void BM_PacedRender(benchmark::State& state) {
  const auto format = static_cast<PixelFormat>(state.range(0));
  state.SetLabel(std::string(PixelFormatName(format)));
  auto source = MakeFrameSource(FullHd(format), false);
  uint64_t sequence = 0;
  for (auto _ : state) benchmark::DoNotOptimize(source->Frame(sequence++).data());
  ReportFps(state);
}
BENCHMARK(BM_PacedRender)
    ->Arg(int(PixelFormat::YUY2))
    ->Arg(int(PixelFormat::NV12))
    ->Arg(int(PixelFormat::RGB24))
    ->Arg(int(PixelFormat::MJPG));

}  // namespace
}  // namespace camemu

BENCHMARK_MAIN();
