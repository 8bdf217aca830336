// OxGetImage on free-running emulated streams, beside a plain memcpy of the same frame size, and
// frames read in place (OxBorrowImage/OxReturnImage), with the cache warm and cold. The copying
// path should run at the memcpy rate (one copy), the borrowed path in a time that does not grow
// with the frame size, and neither should allocate or fault in a page per frame. The plugin's
// frame export, with another of its blocks live, beside the same export on plain new/delete. And
// discovery and camera creation over N cameras, beside a fresh enumeration for every call. How the
// copies are compared: bench/README.md.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "camemu/device_config.h"
#include "camemu/world.h"
#include "counted_allocation.h"
#include "camera/classified_camera_list.h"
#include "camera_handle_manager.h"
#include "orvixsdk/orvixsdk.h"
#include "orvixsdk/orvixsdk_plugin_c_api.h"
#include "platform/platform_camera_list.h"


namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  uint16_t width;
  uint16_t height;
  size_t Bytes() const { return static_cast<size_t>(width) * height * 2; }
};

Size SizeOf(const benchmark::State& state) {
  return {static_cast<uint16_t>(state.range(0)), static_cast<uint16_t>(state.range(1))};
}

uint64_t MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_minflt);
}

// Allocations and page faults per frame over the timed loop.
class PerFrameCosts {
 public:
  PerFrameCosts() : allocations_(counted_allocation::count.load()), faults_(MinorFaults()) {}
  void Report(benchmark::State& state) const {
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(counted_allocation::count.load() - allocations_) / frames;
    state.counters["faults_per_frame"] = static_cast<double>(MinorFaults() - faults_) / frames;
  }

 private:
  uint64_t allocations_;
  uint64_t faults_;
};

// The shortest of a run of per-frame times: the frame no other process on the machine got in
// the way of.
class Best {
 public:
  void Add(Clock::duration time) { best_ = std::min(best_, time); }
  double Microseconds() const { return std::chrono::duration<double, std::micro>(best_).count(); }

 private:
  Clock::duration best_ = Clock::duration::max();
};

double Median(std::vector<double>& values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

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

void StopCamera(const std::shared_ptr<OxCamera>& camera) {
  OxStopStreaming(camera);
  camemu::World::SetCurrent(nullptr);
}

// Each frame goes through OxGetImage and, next to it, a plain memcpy of the same size into the
// same destination, from a ring of as many frames as the emulated device keeps. Both copies
// thus meet the same destination, equally cold sources and the same moment of a shared machine.
// The benchmark's time is the copying path's. vs_memcpy is the copying path's rate relative to
// memcpy's: the median over the frames of the two copies' time ratio, which a process that
// preempts one of the pair now and then does not move; the best frame of each is shown beside.
void BM_OxGetImage(benchmark::State& state) {
  constexpr size_t kRing = 8;
  const Size size = SizeOf(state);
  auto camera = StreamingCamera(size);
  if (!camera) {
    state.SkipWithError("no emulated camera");
    return;
  }
  const size_t bytes = size.Bytes();
  std::vector<uint8_t> frame(bytes);
  std::vector<std::vector<uint8_t>> sources(kRing, std::vector<uint8_t>(bytes, 0x5A));
  // Warm up: the first frames fault in the destination's pages.
  for (int i = 0; i < 3; ++i) {
    int n = static_cast<int>(bytes);
    OxGetImage(camera, frame.data(), &n, 1000);
  }
  Best copying;
  Best plain;
  std::vector<double> ratios;
  ratios.reserve(static_cast<size_t>(state.max_iterations));  // nothing allocated in the loop
  size_t next = 0;
  const PerFrameCosts costs;
  for (auto _ : state) {
    int n = static_cast<int>(bytes);
    // Taken in turn first and second, so that neither always finds the other's lines in the cache.
    const bool sdkFirst = next % 2 == 0;
    const auto plainCopy = [&] {
      const auto start = Clock::now();
      std::memcpy(frame.data(), sources[next % kRing].data(), bytes);
      benchmark::ClobberMemory();
      return Clock::now() - start;
    };
    const Clock::duration before = sdkFirst ? Clock::duration{} : plainCopy();
    const auto start = Clock::now();
    const OX_CAPTURE_RESULT result = OxGetImage(camera, frame.data(), &n, 1000);
    const auto sdk = Clock::now() - start;
    const Clock::duration after = sdkFirst ? plainCopy() : Clock::duration{};
    ++next;
    if (result != OX_CAPTURE_SUCCESS) {
      state.SkipWithError("frame lost");
      break;
    }
    copying.Add(sdk);
    plain.Add(before + after);
    ratios.push_back(std::chrono::duration<double>(before + after) / sdk);
    state.SetIterationTime(std::chrono::duration<double>(sdk).count());
  }
  costs.Report(state);
  state.counters["best_us"] = copying.Microseconds();
  state.counters["memcpy_best_us"] = plain.Microseconds();
  state.counters["vs_memcpy"] = Median(ratios);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(state.iterations());
  StopCamera(camera);
}

// Each frame read in place: no copy, so the time per frame is the same at any size. The loop
// keeps the frame's address and size but reads none of its bytes: what a reader reads costs the
// same whether it came lent or copied, and is not the lending's time. `cold`: the caches emptied
// before each frame (a walk over more memory than the last-level cache holds, outside the timed
// part), what lending costs a reader that did other work between frames.
void BorrowFrames(benchmark::State& state, bool cold) {
  auto camera = StreamingCamera(SizeOf(state));
  if (!camera) {
    state.SkipWithError("no emulated camera");
    return;
  }
  std::vector<uint8_t> evict(cold ? 48 << 20 : 0, 1);  // more than the last-level caches we run on
  uint8_t sink = 0;
  Best lending;
  const PerFrameCosts costs;
  for (auto _ : state) {
    for (size_t i = 0; i < evict.size(); i += 64) sink = static_cast<uint8_t>(sink + evict[i]++);
    const auto start = Clock::now();
    OxBorrowedFrame frame;
    if (OxBorrowImage(camera, frame, 1000, 1000) != OX_CAPTURE_SUCCESS) {
      state.SkipWithError("frame lost");
      break;
    }
    benchmark::DoNotOptimize(frame.data);
    benchmark::DoNotOptimize(frame.size);
    OxReturnImage(camera, frame);
    const auto end = Clock::now();
    lending.Add(end - start);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  benchmark::DoNotOptimize(sink);
  costs.Report(state);
  state.counters["best_us"] = lending.Microseconds();
  state.SetItemsProcessed(state.iterations());
  StopCamera(camera);
}

void BM_OxBorrowImage(benchmark::State& state) { BorrowFrames(state, false); }
void BM_OxBorrowImageCold(benchmark::State& state) { BorrowFrames(state, true); }

// The plugin's frame export as Dart polls it: a new block per frame, freed before the next, while
// the application holds another such block. Beside it, in the same iteration, a memcpy of the
// frame's size into the held block from a ring of cold sources; vs_memcpy as for OxGetImage.
// `pooled` 0 runs the same loop with plain new[]/delete[] blocks, as the export had them.
void BM_PluginGetImage(benchmark::State& state) {
  constexpr size_t kRing = 8;
  const Size size = SizeOf(state);
  const bool pooled = state.range(2) != 0;
  auto camera = StreamingCamera(size);
  if (!camera) {
    state.SkipWithError("no emulated camera");
    return;
  }
  const int handle = orvixsdk::CameraHandleManager::getInstance().addCamera(camera);
  const size_t block = size.Bytes() / 2 * 3;
  const auto allocate = [&] { return pooled ? allocateImageBuffer(static_cast<int>(block)) : new uint8_t[block]; };
  const auto release = [&](uint8_t* p) { pooled ? freeImageBuffer(p) : delete[] p; };
  const auto fetch = [&](int& n) -> uint8_t* {
    if (pooled) return getImageFromCamera(handle, &n, 1000, 0, size.width, size.height);
    uint8_t* p = new uint8_t[block];
    n = static_cast<int>(block);
    if (OxGetImage(camera, p, &n, 1000) == OX_CAPTURE_SUCCESS) return p;
    delete[] p;
    return nullptr;
  };
  uint8_t* live = allocate();
  std::memset(live, 0, block);
  std::vector<std::vector<uint8_t>> sources(kRing, std::vector<uint8_t>(size.Bytes(), 0x5A));
  for (int i = 0; i < 3; ++i) {
    int n = 0;
    release(fetch(n));
  }
  std::vector<double> ratios;
  ratios.reserve(static_cast<size_t>(state.max_iterations));
  size_t next = 0;
  const PerFrameCosts costs;
  for (auto _ : state) {
    const auto plainStart = Clock::now();
    std::memcpy(live, sources[next++ % kRing].data(), size.Bytes());
    benchmark::ClobberMemory();
    const auto plain = Clock::now() - plainStart;
    const auto start = Clock::now();
    int n = 0;
    uint8_t* frame = fetch(n);
    release(frame);
    const auto sdk = Clock::now() - start;
    if (!frame) {
      state.SkipWithError("frame lost");
      break;
    }
    ratios.push_back(std::chrono::duration<double>(plain) / sdk);
    state.SetIterationTime(std::chrono::duration<double>(sdk).count());
  }
  costs.Report(state);
  state.counters["vs_memcpy"] = Median(ratios);
  release(live);
  orvixsdk::CameraHandleManager::getInstance().removeCamera(handle);
  StopCamera(camera);
}

// A world of N plain cameras, each with its own serial.
void UseCameras(int64_t count) {
  std::vector<camemu::DeviceConfig> configs;
  for (int64_t i = 0; i < count; ++i) {
    camemu::DeviceConfig config = camemu::PresetConfig("uvc");
    config.identity.serialNumber = "SN" + std::to_string(100000 + i);
    configs.push_back(std::move(config));
  }
  camemu::World::SetCurrent(camemu::World::Build(configs));
}

void ReportPerCamera(benchmark::State& state, Clock::duration total) {
  const double calls = static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
  state.counters["per_camera_us"] = std::chrono::duration<double, std::micro>(total).count() / calls;
}

// What `oxcam list` does: one discovery, then a camera for every index. Linear in N: the time per
// camera stays the same at any N.
void BM_DiscoverAndCreateAll(benchmark::State& state) {
  UseCameras(state.range(0));
  Clock::duration total{};
  for (auto _ : state) {
    const auto start = Clock::now();
    std::vector<std::string> names;
    const int count = OxDiscoverCameraDevices(names);
    for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(OxInitialCameraDevice(i));
    total += Clock::now() - start;
    if (count != state.range(0)) state.SkipWithError("cameras missing");
  }
  ReportPerCamera(state, total);
  camemu::World::SetCurrent(nullptr);
}

// Discovery alone and camera creation alone, each after the other has run once.
void BM_Discover(benchmark::State& state) {
  UseCameras(state.range(0));
  std::vector<std::string> names;
  for (auto _ : state) benchmark::DoNotOptimize(OxDiscoverCameraDevices(names));
  camemu::World::SetCurrent(nullptr);
}

void BM_CreateCamera(benchmark::State& state) {
  UseCameras(state.range(0));
  std::vector<std::string> names;
  OxDiscoverCameraDevices(names);
  int index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(OxInitialCameraDevice(index));
    index = (index + 1) % static_cast<int>(state.range(0));
  }
  camemu::World::SetCurrent(nullptr);
}

// The baseline: the device list enumerated afresh for every camera created, as each call did
// before the list could tell that nothing had changed.
void BM_FreshEnumerationPerCamera(benchmark::State& state) {
  UseCameras(state.range(0));
  ClassifiedCameraList list(CurrentBackend().CreateCameraList(), {});
  std::vector<CameraDeviceInfo> records;
  Clock::duration total{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int64_t i = 0; i < state.range(0); ++i) {
      list.Enumerate(records);
      benchmark::DoNotOptimize(records.data());
    }
    total += Clock::now() - start;
  }
  ReportPerCamera(state, total);
  camemu::World::SetCurrent(nullptr);
}

BENCHMARK(BM_OxGetImage)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime();
BENCHMARK(BM_OxBorrowImage)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime();
// A fixed count: the eviction between frames takes far longer than the timed part.
BENCHMARK(BM_OxBorrowImageCold)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Iterations(300);
BENCHMARK(BM_PluginGetImage)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->UseManualTime();
BENCHMARK(BM_DiscoverAndCreateAll)->Arg(1)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshEnumerationPerCamera)->Arg(1)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Discover)->Arg(1)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateCamera)->Arg(1)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("ORVIXSDK_CAMEMU", "", 0);  // emulated cameras only; the benchmark builds its own
  OxSetLogLevel(OX_LOG_WARN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
