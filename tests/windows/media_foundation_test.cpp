// Media Foundation on a machine without cameras, and the source reader's callback fed with
// samples of Media Foundation's own making.
#include <gtest/gtest.h>
#include <mfapi.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "orvixsdk/orvixsdk.h"
#include "platform/platform_status.h"
#include "platform/win/media_foundation_use.h"
#include "platform/win/platform_camera_list_win.h"
#include "platform/win/source_reader_cb.h"

namespace {

class MediaFoundation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The native backend: chosen at the first SDK call of the process.
    ::unsetenv("ORVIXSDK_CAMEMU");
    mediaFoundation = new MediaFoundationUse();
  }
  static void TearDownTestSuite() { delete mediaFoundation; }
  static inline MediaFoundationUse* mediaFoundation = nullptr;

  // A sample of `bytes` bytes, each its index.
  static ComPtr<IMFSample> Sample(DWORD bytes) {
    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaBuffer> buffer;
    EXPECT_EQ(MFCreateSample(sample.Put()), S_OK);
    EXPECT_EQ(MFCreateMemoryBuffer(bytes, buffer.Put()), S_OK);
    BYTE* data = nullptr;
    EXPECT_EQ(buffer->Lock(&data, nullptr, nullptr), S_OK);
    for (DWORD i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>(i);
    buffer->Unlock();
    buffer->SetCurrentLength(bytes);
    sample->AddBuffer(buffer.Get());
    return sample;
  }

  struct Callback {
    SourceReaderCB* cb = new SourceReaderCB();
    ~Callback() { cb->Release(); }
  };
};

TEST_F(MediaFoundation, NoCamerasIsAnEmptyListNotAFailure) {
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(OxDiscoverCameraDevices(names), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(OxInitialCameraDevice(0), nullptr);

  PlatformCameraListWin list;
  std::vector<CameraDeviceInfo> records(1);
  list.Enumerate(records);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(list.GetActivate(0), nullptr);
}

TEST_F(MediaFoundation, EnumerationLeavesTheCallersThreadOutOfCom) {
  std::thread([] {
    PlatformCameraListWin list;
    std::vector<CameraDeviceInfo> records;
    list.Enumerate(records);
    // A thread that had joined COM (as an STA) would get S_FALSE here.
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(joined, S_OK);
    if (SUCCEEDED(joined)) CoUninitialize();
  }).join();
}

TEST_F(MediaFoundation, SystemErrorsAreTheSystemsOwnText) {
  // Win32 error 32 is a sharing violation; the C library's error 32 is a broken pipe.
  const std::string text = StatusMessage(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  EXPECT_NE(text.find("haring"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << "no line break of its own";
}

TEST_F(MediaFoundation, CallbackHandsOverTheSampleOfEachDelivery) {
  Callback callback;
  SourceReaderCB::Delivery delivery;
  EXPECT_EQ(callback.cb->WaitForSample(0, delivery), kStatusWaitTimeout);

  auto first = Sample(16);
  auto second = Sample(32);
  // From a worker thread, as Media Foundation calls it.
  std::thread([&] { callback.cb->OnReadSample(S_OK, 0, 0, 0, first.Get()); }).join();
  ASSERT_EQ(callback.cb->WaitForSample(1000, delivery), S_OK);
  EXPECT_EQ(delivery.status, S_OK);
  EXPECT_FALSE(delivery.endOfStream);
  EXPECT_EQ(delivery.sample.Get(), first.Get());
  EXPECT_EQ(delivery.sequence, 1u);

  // The event is auto-reset: one wake per callback.
  EXPECT_EQ(callback.cb->WaitForSample(0, delivery), kStatusWaitTimeout);

  callback.cb->OnReadSample(S_OK, 0, 0, 0, second.Get());
  ASSERT_EQ(callback.cb->WaitForSample(0, delivery), S_OK);
  EXPECT_EQ(delivery.sample.Get(), second.Get());
  EXPECT_EQ(delivery.sequence, 2u);
}

TEST_F(MediaFoundation, CallbackClassifiesFailuresEmptyDeliveriesAndEndOfStream) {
  Callback callback;
  SourceReaderCB::Delivery delivery;

  callback.cb->OnReadSample(kStatusDeviceInvalidated, 0, 0, 0, nullptr);
  ASSERT_EQ(callback.cb->WaitForSample(0, delivery), S_OK);
  EXPECT_EQ(delivery.status, kStatusDeviceInvalidated);
  EXPECT_FALSE(delivery.sample);

  callback.cb->OnReadSample(S_OK, 0, MF_SOURCE_READERF_STREAMTICK, 0, nullptr);
  ASSERT_EQ(callback.cb->WaitForSample(0, delivery), S_OK);
  EXPECT_EQ(delivery.status, 1) << "no sample";

  auto sample = Sample(8);
  callback.cb->OnReadSample(S_OK, 0, MF_SOURCE_READERF_ENDOFSTREAM, 0, sample.Get());
  ASSERT_EQ(callback.cb->WaitForSample(0, delivery), S_OK);
  EXPECT_TRUE(delivery.endOfStream);

  // Once seen, end of stream stays with this callback.
  callback.cb->OnReadSample(S_OK, 0, 0, 0, sample.Get());
  ASSERT_EQ(callback.cb->WaitForSample(0, delivery), S_OK);
  EXPECT_TRUE(delivery.endOfStream);
}

}  // namespace
