// The streaming backend against a scripted source reader: how it meets the reader's error
// states, a type change while a request is outstanding, a refusal that arrives with the first
// sample, and frames in two-dimensional buffers. The reader is a fake (Wine has no capture
// devices); samples and media types are Media Foundation's own.
#include <gtest/gtest.h>
#include <mfapi.h>
#include <mferror.h>

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/uvc_camera_streamer_win.h"

namespace {

constexpr UINT32 kWidth = 64;
constexpr UINT32 kHeight = 8;
// YUY2 takes two bytes per pixel: 64 × 8 × 2 = 1024 bytes, which is the plain buffer's length and
// the size of the test's frame vector.
constexpr DWORD kFrameBytes = kWidth * kHeight * 2;
constexpr OxFormat kFormat{0, kWidth, kHeight, 30, OX_FORMAT_YUY2};

// What the reader answers to one ReadSample, in order; a request past the script stays pending.
struct Answer {
  // The defaults make `{}` one good frame: success, no flags, with a sample.
  HRESULT status = S_OK;
  DWORD flags = 0;
  bool sample = true;
};

// Shared by the test, every fake reader it makes and the samples they make. The mutex guards the
// answers and the counters that ReadSample and Flush change.
struct Script {
  std::mutex mutex;
  std::deque<Answer> answers;
  bool twoDimensional = false;  // samples of IMF2DBuffer (else plain memory buffers)
  int readers = 0;              // made so far
  int reads = 0;                // ReadSample calls of all readers
  int flushes = 0;
  const BYTE* lastFrame = nullptr;  // where the last sample's bytes lie

  // Byte i holds i × 7 cut to a byte, for example byte 40 holds 280 & 0xFF = 24, so a copy can be
  // checked byte by byte against this pattern.
  ComPtr<IMFSample> MakeSample() {
    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaBuffer> buffer;
    EXPECT_EQ(MFCreateSample(sample.Put()), S_OK);
    if (twoDimensional) {
      EXPECT_EQ(MFCreate2DMediaBuffer(kWidth, kHeight, MFVideoFormat_YUY2.Data1, FALSE, buffer.Put()), S_OK);
      ComPtr<IMF2DBuffer> lines;
      EXPECT_EQ(buffer.As(lines), S_OK);
      BYTE* first = nullptr;
      LONG pitch = 0;
      EXPECT_EQ(lines->Lock2D(&first, &pitch), S_OK);
      // A pitch of width × 2 = 128 means the lines lie end to end, so the same loop over
      // kFrameBytes fills the whole frame.
      EXPECT_EQ(pitch, static_cast<LONG>(kWidth * 2));
      for (DWORD i = 0; i < kFrameBytes; ++i) first[i] = static_cast<BYTE>(i * 7);
      // The pointer is kept after the unlock; it only marks where the sample's bytes lie, and the
      // test compares a borrowed frame's address with it.
      lastFrame = first;
      lines->Unlock2D();
    } else {
      EXPECT_EQ(MFCreateMemoryBuffer(kFrameBytes, buffer.Put()), S_OK);
      BYTE* data = nullptr;
      EXPECT_EQ(buffer->Lock(&data, nullptr, nullptr), S_OK);
      for (DWORD i = 0; i < kFrameBytes; ++i) data[i] = static_cast<BYTE>(i * 7);
      lastFrame = data;
      buffer->Unlock();
      // A new memory buffer reports a current length of 0, so without this the sample would hold
      // no valid bytes.
      buffer->SetCurrentLength(kFrameBytes);
    }
    sample->AddBuffer(buffer.Get());
    return sample;
  }
};

// A source reader in asynchronous mode: answers come through the callback, the flush's on
// another thread a little later, as Media Foundation's do.
class FakeReader final : public IMFSourceReader {
 public:
  FakeReader(Script& script, IMFSourceReaderCallback* callback) : script_(script), callback_(ComPtr<IMFSourceReaderCallback>::Share(callback)) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == __uuidof(IMFSourceReader)) {
      *out = static_cast<IMFSourceReader*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1, the reference that ComPtr::Attach takes over in ActivateReader; the
  // reader deletes itself when the count reaches zero.
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // There is one native type, stream 0 index 0: YUY2 at 64 × 8 and 30/1; any other index ends the
  // enumeration.
  STDMETHODIMP GetNativeMediaType(DWORD stream, DWORD index, IMFMediaType** type) override {
    if (stream != 0 || index != 0) return MF_E_NO_MORE_TYPES;
    ComPtr<IMFMediaType> made;
    MFCreateMediaType(made.Put());
    made->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    made->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_YUY2);
    MFSetAttributeSize(made.Get(), MF_MT_FRAME_SIZE, kWidth, kHeight);
    MFSetAttributeRatio(made.Get(), MF_MT_FRAME_RATE, 30, 1);
    *type = made.Get();
    (*type)->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetCurrentMediaType(DWORD, DWORD*, IMFMediaType*) override {
    std::lock_guard lock(script_.mutex);
    // As Media Foundation's reader: no new type while a sample request is outstanding.
    return pending_ ? MF_E_INVALIDREQUEST : S_OK;
  }
  // With the script empty, the request is only marked pending and no callback comes, so the
  // streamer's wait times out. Otherwise the callback runs on the caller's thread after the lock
  // is released, so it can call the reader again without blocking on the mutex.
  STDMETHODIMP ReadSample(DWORD, DWORD, DWORD*, DWORD*, LONGLONG*, IMFSample**) override {
    Answer answer;
    {
      std::lock_guard lock(script_.mutex);
      ++script_.reads;
      if (script_.answers.empty()) {
        pending_ = true;
        return S_OK;
      }
      answer = script_.answers.front();
      script_.answers.pop_front();
    }
    ComPtr<IMFSample> sample = answer.sample ? script_.MakeSample() : ComPtr<IMFSample>();
    callback_->OnReadSample(answer.status, 0, answer.flags, 0, sample.Get());
    return S_OK;
  }
  // Clearing pending_ lets the next SetCurrentMediaType succeed. OnFlush arrives 20 ms later on
  // its own thread. An earlier flusher thread is joined first, because assigning to a joinable
  // std::thread ends the process.
  STDMETHODIMP Flush(DWORD) override {
    {
      std::lock_guard lock(script_.mutex);
      ++script_.flushes;
      pending_ = false;
    }
    if (flusher_.joinable()) flusher_.join();
    flusher_ = std::thread([this] {
      Sleep(20);
      callback_->OnFlush(0);
    });
    return S_OK;
  }
  STDMETHODIMP GetStreamSelection(DWORD, BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP SetStreamSelection(DWORD, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetCurrentMediaType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
  STDMETHODIMP SetCurrentPosition(REFGUID, REFPROPVARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP GetServiceForStream(DWORD, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPresentationAttribute(DWORD, REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }

 private:
  // The destructor is private, so only Release deletes the reader; joining the flusher keeps
  // OnFlush from running after the reader is gone.
  ~FakeReader() {
    if (flusher_.joinable()) flusher_.join();
  }

  std::atomic<ULONG> refs_{1};
  Script& script_;
  ComPtr<IMFSourceReaderCallback> callback_;
  bool pending_ = false;
  std::thread flusher_;
};

class ScriptedStreamer : public UVCCameraStreamerWin {
 public:
  explicit ScriptedStreamer(Script& script) : UVCCameraStreamerWin(CameraDeviceInfo{}, {}), script_(script) {}

 protected:
  // The reader gets the asynchronous callback that the streamer put into the attributes, so
  // answers reach the streamer's own callback. The media source stays empty, and each call counts
  // one more reader.
  HRESULT ActivateReader(IMFAttributes* attributes, ComPtr<IMFMediaSource>&, ComPtr<IMFSourceReader>& reader) override {
    ComPtr<IMFSourceReaderCallback> callback;
    const HRESULT hr = attributes->GetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, __uuidof(IMFSourceReaderCallback),
                                              reinterpret_cast<void**>(callback.Put()));
    if (FAILED(hr)) return hr;
    reader = ComPtr<IMFSourceReader>::Attach(new FakeReader(script_, callback.Get()));
    ++script_.readers;
    return S_OK;
  }

 private:
  Script& script_;
};

class StreamerWin : public ::testing::Test {
 protected:
  void SetUp() override {
    streamer = UVCCameraStreamer::Create<ScriptedStreamer>(script);
    ASSERT_TRUE(streamer);
  }
  // The answers are appended under the lock, the same lock under which ReadSample takes them from
  // the front.
  void Say(std::initializer_list<Answer> answers) {
    std::lock_guard lock(script.mutex);
    script.answers.insert(script.answers.end(), answers);
  }
  // The size goes in as the buffer's length, 1024 bytes.
  OX_CAPTURE_RESULT Get(uint16_t timeoutMs = 200) {
    int size = static_cast<int>(frame.size());
    return streamer->GetImage(frame.data(), &size, timeoutMs);
  }

  Script script;
  std::unique_ptr<CameraStreamer> streamer;
  std::vector<uint8_t> frame = std::vector<uint8_t>(kFrameBytes);
};

TEST_F(StreamerWin, AReaderErrorEndsTheReadsUntilAStopAndStart) {
  struct Case {
    HRESULT status;
    OX_CAPTURE_RESULT result;
  };
  const Case cases[] = {
      {MF_E_VIDEO_RECORDING_DEVICE_PREEMPTED, OX_CAPTURE_DEVICE_BUSY},  // another application took it
      {MF_E_HW_MFT_FAILED_START_STREAMING, OX_CAPTURE_DEVICE_BUSY},
      {MF_E_VIDEO_RECORDING_DEVICE_INVALIDATED, OX_CAPTURE_FAILED},
      {E_FAIL, OX_CAPTURE_FAILED},
      {S_OK, OX_CAPTURE_FAILED},  // the flag without a status
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << static_cast<uint32_t>(c.status));
    // The script gives one good frame, then the error with no sample, which the first Get after
    // the start meets.
    Say({{}, {c.status, MF_SOURCE_READERF_ERROR, false}});
    ASSERT_EQ(streamer->SetFormat(kFormat), 0);
    ASSERT_EQ(streamer->StartStreaming(), 0);
    EXPECT_EQ(Get(), c.result);
    // The reads are counted after the error, so the checks below can show that neither the
    // repeated Get nor SetFormat reached the reader.
    const int reads = script.reads;
    // The reader takes no further calls: the same answer at once, and no request.
    EXPECT_EQ(Get(), c.result);
    EXPECT_EQ(streamer->SetFormat(kFormat), -1);
    EXPECT_EQ(script.reads, reads);

    const int readers = script.readers;
    // Stopping after an error makes a new reader, so the next start no longer sees the old
    // reader's error state.
    ASSERT_EQ(streamer->StopStreaming(), 0);
    EXPECT_EQ(script.readers, readers + 1) << "a new reader";
    Say({{}, {}});
    ASSERT_EQ(streamer->SetFormat(kFormat), 0);
    ASSERT_EQ(streamer->StartStreaming(), 0);
    EXPECT_EQ(Get(), OX_CAPTURE_SUCCESS);
    ASSERT_EQ(streamer->StopStreaming(), 0);
  }
}

TEST_F(StreamerWin, SetFormatAfterATimedOutWaitFlushesTheRequestFirst) {
  // Start uses the only answer, so Get's request finds the script empty and stays pending past its
  // 50 ms.
  Say({{}});
  ASSERT_EQ(streamer->SetFormat(kFormat), 0);
  ASSERT_EQ(streamer->StartStreaming(), 0);
  EXPECT_EQ(Get(50), OX_CAPTURE_NO_FRAME) << "the request stays outstanding";
  // With a request pending, the fake's SetCurrentMediaType answers MF_E_INVALIDREQUEST, so this
  // success needs the flush counted below.
  EXPECT_EQ(streamer->SetFormat(kFormat), 0);
  EXPECT_EQ(script.flushes, 1);
  // A new request after the flush brings the next frame.
  Say({{}});
  EXPECT_EQ(Get(), OX_CAPTURE_SUCCESS);
}

TEST_F(StreamerWin, ACameraTakenByAnotherApplicationIsBusyWhenItsFirstSampleSaysSo) {
  for (const DWORD flags : {0ul, static_cast<unsigned long>(MF_SOURCE_READERF_ERROR)}) {
    SCOPED_TRACE(flags);
    // With or without the error flag, this status on the first sample alone makes the start report
    // the device busy.
    Say({{MF_E_HW_MFT_FAILED_START_STREAMING, flags, false}});
    ASSERT_EQ(streamer->SetFormat(kFormat), 0);
    EXPECT_EQ(streamer->StartStreaming(), OX_CAPTURE_DEVICE_BUSY);
    ASSERT_EQ(streamer->StopStreaming(), 0);
  }
}

TEST_F(StreamerWin, FramesOfTwoDimensionalBuffersAreLentInPlaceAndCopiedOnce) {
  script.twoDimensional = true;
  // Three good frames: one for the start, one to borrow and one for Get.
  Say({{}, {}, {}});
  ASSERT_EQ(streamer->SetFormat(kFormat), 0);
  ASSERT_EQ(streamer->StartStreaming(), 0);

  OxBorrowedFrame borrowed;
  ASSERT_EQ(streamer->BorrowImage(borrowed, 200, 1000), OX_CAPTURE_SUCCESS);
  // Borrowed data points into the 2D buffer's locked lines.
  EXPECT_EQ(borrowed.data, script.lastFrame) << "the buffer's own lines, not a copy";
  EXPECT_EQ(borrowed.size, static_cast<int>(kFrameBytes));
  EXPECT_EQ(streamer->ReturnImage(borrowed.token), 0);

  // Get copies the frame into the vector, and the loop checks every byte against the i × 7
  // pattern.
  ASSERT_EQ(Get(), OX_CAPTURE_SUCCESS);
  for (DWORD i = 0; i < kFrameBytes; ++i) ASSERT_EQ(frame[i], static_cast<uint8_t>(i * 7)) << i;
}

}  // namespace
