// Hours of an application's life in a minute: three cameras stream on their own threads while
// other threads change their controls, close and reopen them, restart their streams and pull them
// off the bus and back. Every frame must come from the camera it was asked of, and the process
// must come out of it as it went in: no more file descriptors, threads or heap between the end of
// the first cycle and the end of the last. SOAK_SECONDS sets the length (default 30 s).
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "emulated_cameras.h"
#include "frames/frame_counter_reader.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOAK_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOAK_SANITIZER_HEAP 1
#endif
#endif
#ifdef SOAK_SANITIZER_HEAP
// From the sanitizer runtime, which takes over malloc (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace std::chrono_literals;

constexpr int kCameras = 3;
constexpr auto kCycle = 3s;
// What the camera of each index streams (soak_cameras.yaml).
const std::array<camemu::MediaType, kCameras> kTypes = {{
    {camemu::PixelFormat::YUY2, 320, 240, 30, 1},
    {camemu::PixelFormat::UYVY, 384, 288, 30, 1},
    {camemu::PixelFormat::YUY2, 256, 192, 30, 1},
}};

size_t FrameBytes(int camera) { return size_t(kTypes[camera].width) * kTypes[camera].height * 2; }

size_t Entries(const char* folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

size_t HeapInUse() {
#ifdef SOAK_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

struct Usage {
  size_t fds;
  size_t threads;
  size_t heap;
};

Usage Measure() { return {Entries("/proc/self/fd"), Entries("/proc/self/task"), HeapInUse()}; }

std::chrono::seconds SoakLength() {
  const char* value = std::getenv("SOAK_SECONDS");
  const long seconds = value ? std::strtol(value, nullptr, 10) : 30;
  return std::chrono::seconds(std::max(seconds, 2 * long(kCycle.count())));
}

class Soak : public EmulatedCameras {
 protected:
  Soak() : EmulatedCameras(ORVIXSDK_SOURCE_DIR "/tests/reliability/soak_cameras.yaml") {}

  static void SetUpTestSuite() {
    EmulatedCameras::SetUpTestSuite();
#ifndef SOAK_SANITIZER_HEAP
    // mallinfo2 counts the main arena only: every thread allocates there.
    mallopt(M_ARENA_MAX, 1);
#endif
  }

  // Opens the camera and starts its one format; false when any step fails (another thread may
  // have closed it or pulled it off the bus meanwhile).
  static bool StartCamera(const std::shared_ptr<OxCamera>& camera) {
    std::vector<OxFormat> formats;
    return OxOpen(camera) == 0 && OxGetFormatList(camera, formats) == 0 && !formats.empty() &&
           OxSetFormat(camera, formats[0]) == 0 && OxStartStreaming(camera) == 0;
  }

  struct Tally {
    std::array<std::atomic<uint64_t>, kCameras> frames{};
    std::atomic<uint64_t> wrongSize{0};      // a frame of another camera's size
    std::atomic<uint64_t> wrongPicture{0};   // pixels that are not the frame the SDK named
    std::atomic<uint64_t> badResult{0};      // a result outside the documented ones
  };

  // One cycle: fresh handles, every camera streaming, the worker threads for `length`, then every
  // handle closed and released.
  void Cycle(std::chrono::milliseconds length, unsigned seed, Tally& tally) {
    std::array<std::shared_ptr<OxCamera>, kCameras> cameras;
    for (int i = 0; i < kCameras; ++i) {
      cameras[i] = OxInitialCameraDevice(i);
      ASSERT_TRUE(cameras[i]) << "camera " << i;
      EXPECT_TRUE(StartCamera(cameras[i])) << "camera " << i;
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    const auto expectResult = [&](int result) {
      if (result != 0 && result != -1) ++tally.badResult;
    };

    // A reader per camera, into a buffer that would take any camera's frame. It restarts its
    // camera as an application would when the stream fails.
    for (int i = 0; i < kCameras; ++i) {
      workers.emplace_back([&, i] {
        std::vector<uint8_t> buffer(FrameBytes(0) + FrameBytes(1) + FrameBytes(2));
        int failures = 0;
        while (!stop) {
          int size = static_cast<int>(buffer.size());
          OxFrameMetadata metadata;
          const auto result = OxGetImageWithMetadata(cameras[i], buffer.data(), &size, 100, metadata);
          if (result == OX_CAPTURE_SUCCESS) {
            failures = 0;
            ++tally.frames[i];
            if (size_t(size) != FrameBytes(i)) {
              ++tally.wrongSize;
              continue;
            }
            const auto counter = camemu::ReadFrameCounter(kTypes[i], std::span(buffer.data(), size_t(size)));
            if (counter != metadata.sequence % 100000000) ++tally.wrongPicture;
          } else if (result < OX_CAPTURE_FAILED && result > -0x10000) {
            ++tally.badResult;  // the reserved range holds only the three failures
          } else if (++failures >= 5) {
            failures = 0;
            StartCamera(cameras[i]);
          }
        }
      });
    }
    // Controls, on every camera in turn.
    workers.emplace_back([&] {
      std::minstd_rand random(seed);
      while (!stop) {
        const int index = int(random() % kCameras);
        const auto& camera = cameras[index];
        long value = 0;
        int flag = 0;
        expectResult(OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, long(random() % 21) - 10, 0));
        expectResult(OxGetUVCImageProcessing(camera, OX_UVC_CONTRAST, value, flag));
        if (index != 2) {
          // Extension-unit requests, which the plain UVC camera does not have.
          std::string version;
          expectResult(OxGetUSBFirmwareVersion(camera, version));
        }
        std::this_thread::sleep_for(5ms);
      }
    });
    // Stream restarts and close/open, on a camera chosen at random.
    workers.emplace_back([&] {
      std::minstd_rand random(seed + 1);
      while (!stop) {
        const auto& camera = cameras[random() % kCameras];
        if (random() % 2) {
          expectResult(OxStopStreaming(camera));
        } else {
          expectResult(OxClose(camera));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 50));
        StartCamera(camera);
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 300));
      }
    });
    // Each cycle pulls one camera off the bus for a moment and plugs it back in.
    workers.emplace_back([&, victim = seed % kCameras] {
      std::this_thread::sleep_for(length / 3);
      Device(int(victim)).SetUnplugged(true);
      std::this_thread::sleep_for(300ms);
      Device(int(victim)).SetUnplugged(false);
    });

    std::this_thread::sleep_for(length);
    stop = true;
    for (auto& worker : workers) worker.join();
    for (auto& camera : cameras) {
      OxStopStreaming(camera);
      OxClose(camera);
    }
  }
};

TEST_F(Soak, ThreeCamerasUnderLoadLeakNothingAndMixNoFrames) {
  const int cycles = int(SoakLength() / kCycle);
  Tally tally;
  std::array<uint64_t, kCameras> framesAfterFirst{};
  Usage first{};
  for (int cycle = 0; cycle < cycles; ++cycle) {
    Cycle(kCycle, unsigned(cycle), tally);
    if (HasFatalFailure()) return;
    if (cycle == 0) {
      first = Measure();
      for (int i = 0; i < kCameras; ++i) framesAfterFirst[i] = tally.frames[i];
    }
  }
  const Usage last = Measure();
  std::printf("soak: %d cycles, frames %llu/%llu/%llu; fds %zu -> %zu, threads %zu -> %zu, heap %zu -> %zu\n",
              cycles, (unsigned long long)tally.frames[0], (unsigned long long)tally.frames[1],
              (unsigned long long)tally.frames[2], first.fds, last.fds, first.threads, last.threads, first.heap,
              last.heap);

  EXPECT_EQ(tally.wrongSize.load(), 0u);
  EXPECT_EQ(tally.wrongPicture.load(), 0u);
  EXPECT_EQ(tally.badResult.load(), 0u);
  for (int i = 0; i < kCameras; ++i) {
    // At 30 frames a second, even with its restarts and its time off the bus each camera keeps
    // streaming most of every cycle.
    EXPECT_GT(tally.frames[i] - framesAfterFirst[i], uint64_t(cycles - 1) * 10) << "camera " << i;
  }
  EXPECT_EQ(last.fds, first.fds);
  EXPECT_EQ(last.threads, first.threads);
  // In use between cycles varies by a few KiB with what is in flight when the workers stop; a
  // leak of a few bytes a frame, or of anything per open, exceeds the margin within ten cycles.
  EXPECT_LE(last.heap, first.heap + 16 * 1024) << "heap grew from " << first.heap << " to " << last.heap;

  // Every camera still streams afterwards.
  for (int i = 0; i < kCameras; ++i) {
    auto camera = OxInitialCameraDevice(i);
    ASSERT_TRUE(camera && StartCamera(camera)) << "camera " << i;
    std::vector<uint8_t> frame(FrameBytes(i));
    int size = static_cast<int>(frame.size());
    EXPECT_EQ(OxGetImage(camera, frame.data(), &size, 1000), OX_CAPTURE_SUCCESS) << "camera " << i;
    OxClose(camera);
  }
}

}  // namespace
