// OxGetImage on free-running emulated streams, beside a plain memcpy of the same frame size, and
// frames read in place (OxBorrowImage/OxReturnImage). The copying path should run at the memcpy
// rate (one copy), the borrowed path in a time that does not grow with the frame size, and neither
// should allocate per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "camemu/device_config.h"
#include "camemu/world.h"
#include "orvixsdk/orvixsdk.h"

namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace

void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

struct Size {
  uint16_t width;
  uint16_t height;
};

std::shared_ptr<OxCamera> StreamingCamera(Size size) {
  camemu::DeviceConfig config = camemu::PresetConfig("uvc");
  config.mediaTypes = {{camemu::PixelFormat::YUY2, size.width, size.height, 30, 1}};
  config.freeRunning = true;
  camemu::World::SetCurrent(camemu::World::Build({config}));
  auto camera = OxInitialCameraDevice(0);
  if (!camera || OxOpen(camera) != 0) return nullptr;
  std::vector<OxFormat> formats;
  OxGetFormatList(camera, formats);
  if (formats.empty() || OxSetFormat(camera, formats[0]) != 0 || OxStartStreaming(camera) != 0) return nullptr;
  return camera;
}

void BM_OxGetImage(benchmark::State& state) {
  const Size size{static_cast<uint16_t>(state.range(0)), static_cast<uint16_t>(state.range(1))};
  auto camera = StreamingCamera(size);
  if (!camera) {
    state.SkipWithError("no emulated camera");
    return;
  }
  const size_t bytes = static_cast<size_t>(size.width) * size.height * 2;
  std::vector<uint8_t> frame(bytes);
  // Warm up: the first frames may settle buffers.
  for (int i = 0; i < 3; ++i) {
    int n = static_cast<int>(bytes);
    OxGetImage(camera, frame.data(), &n, 1000);
  }
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    int n = static_cast<int>(bytes);
    if (OxGetImage(camera, frame.data(), &n, 1000) != OX_CAPTURE_SUCCESS) {
      state.SkipWithError("frame lost");
      break;
    }
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(state.iterations());
  OxStopStreaming(camera);
  camemu::World::SetCurrent(nullptr);
}

// Each frame read in place: no copy, so the time per frame is the same at any size. The reader
// touches the frame's last byte, to keep the loop honest without copying.
void BM_OxBorrowImage(benchmark::State& state) {
  const Size size{static_cast<uint16_t>(state.range(0)), static_cast<uint16_t>(state.range(1))};
  auto camera = StreamingCamera(size);
  if (!camera) {
    state.SkipWithError("no emulated camera");
    return;
  }
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    OxBorrowedFrame frame;
    if (OxBorrowImage(camera, frame, 1000, 1000) != OX_CAPTURE_SUCCESS) {
      state.SkipWithError("frame lost");
      break;
    }
    benchmark::DoNotOptimize(frame.data[frame.size - 1]);
    OxReturnImage(camera, frame);
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
  OxStopStreaming(camera);
  camemu::World::SetCurrent(nullptr);
}

// The baseline copies from a ring of as many frames as the emulated device keeps, so that both
// read frames that are not already in the cache, as frames from a device never are.
void BM_Memcpy(benchmark::State& state) {
  constexpr size_t kRing = 8;
  const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 2;
  std::vector<std::vector<uint8_t>> sources(kRing, std::vector<uint8_t>(bytes, 0x5A));
  std::vector<uint8_t> frame(bytes);
  size_t next = 0;
  for (auto _ : state) {
    std::memcpy(frame.data(), sources[next++ % kRing].data(), bytes);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Memcpy)->Args({1920, 1080})->Args({3840, 2160})->UseRealTime();
BENCHMARK(BM_OxGetImage)->Args({1920, 1080})->Args({3840, 2160})->UseRealTime();
BENCHMARK(BM_OxBorrowImage)->Args({1920, 1080})->Args({3840, 2160})->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("ORVIXSDK_CAMEMU", "", 0);  // emulated cameras only; the benchmark builds its own
  OxSetLogLevel(OX_LOG_WARN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
