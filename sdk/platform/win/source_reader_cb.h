// The source reader's asynchronous callback: keeps the one sample of the one outstanding request
// and wakes the caller waiting for it. Runs on a Media Foundation worker thread.
#pragma once

#include <mfidl.h>
#include <mfreadwrite.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/win/com_ptr.h"

class SourceReaderCB final : public IMFSourceReaderCallback {
 public:
  SourceReaderCB();
  SourceReaderCB(const SourceReaderCB&) = delete;
  SourceReaderCB& operator=(const SourceReaderCB&) = delete;

  // IUnknown; the count starts at 1, owned by the creator.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IMFSourceReaderCallback
  STDMETHODIMP OnReadSample(HRESULT status, DWORD stream, DWORD flags, LONGLONG timestamp, IMFSample* sample) override;
  // A flush has ended: what came before it is dropped, and the flush's waiter is woken.
  STDMETHODIMP OnFlush(DWORD) override;
  STDMETHODIMP OnEvent(DWORD, IMFMediaEvent*) override { return S_OK; }

  // What the last callback brought.
  struct Delivery {
    HRESULT status = S_OK;  // the failure it carried, 1 without a sample, else 0
    bool endOfStream = false;
    // The reader reported an error of its own (MF_SOURCE_READERF_ERROR): it takes no further
    // calls, and `status` says why (never success).
    bool readerFailed = false;
    ComPtr<IMFSample> sample;
    uint64_t sequence = 0;  // callbacks with a sample so far
    std::chrono::steady_clock::time_point arrived{};  // when the sample came: the frame's capture time
  };
  // Waits for the next callback; kStatusWaitTimeout when none came in time, else S_OK with `out` filled
  // (the sample moves to the caller).
  HRESULT WaitForSample(DWORD timeoutMs, Delivery& out);
  // Waits for the OnFlush of a flush the caller started; kStatusWaitTimeout when it did not come.
  HRESULT WaitForFlush(DWORD timeoutMs);
  bool Valid() const { return sampleEvent_ != nullptr && flushEvent_ != nullptr; }

 private:
  ~SourceReaderCB();

  std::atomic<ULONG> refs_{1};
  HANDLE sampleEvent_;  // auto-reset, set after every OnReadSample
  HANDLE flushEvent_;   // auto-reset, set by OnFlush
  std::mutex lock_;
  bool endOfStream_ = false;   // once seen, until a new callback replaces this one
  HRESULT readerFailure_ = S_OK;  // once the reader failed, until a new callback replaces this one
  HRESULT status_ = S_OK;
  ComPtr<IMFSample> sample_;
  uint64_t sequence_ = 0;
  std::chrono::steady_clock::time_point arrived_{};
};
