/*
 * Hands the source reader's asynchronous results to a waiting thread. OnReadSample and OnFlush run
 * on a Media Foundation thread, store what came under lock_, and signal auto-reset events.
 * WaitForSample or WaitForFlush blocks on those events and then takes the stored state. The object
 * is deleted when its reference count reaches zero.
 */
#include "platform/win/source_reader_cb.h"

#include <mfapi.h>

#include "common/logger.h"
#include "platform/platform_status.h"

// Both events are auto-reset and start unsignaled; if creation fails, a handle is null, and Valid
// reports it.
SourceReaderCB::SourceReaderCB()
    : sampleEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      flushEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

SourceReaderCB::~SourceReaderCB() {
  if (sampleEvent_) CloseHandle(sampleEvent_);
  if (flushEvent_) CloseHandle(flushEvent_);
}

STDMETHODIMP SourceReaderCB::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Both supported IIDs give the same pointer.
  if (iid == IID_IUnknown || iid == __uuidof(IMFSourceReaderCallback)) {
    *out = static_cast<IMFSourceReaderCallback*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SourceReaderCB::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) SourceReaderCB::Release() {
  const ULONG left = --refs_;
  // The destructor is private, so the object ends only through this count.
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP SourceReaderCB::OnReadSample(HRESULT status, DWORD, DWORD flags, LONGLONG, IMFSample* sample) {
  {
    std::lock_guard lock(lock_);
    if (FAILED(status)) {
      OX_ERROR("Source Reader error: 0x{:X}", static_cast<uint32_t>(status));
      status_ = status;
    } else if (!sample) {
      // A success that brings no sample is reported as 1, apart from 0.
      status_ = 1;
    } else {
      // Kept, not copied: the waiting caller copies it once into its own buffer.
      sample_ = ComPtr<IMFSample>::Share(sample);
      status_ = S_OK;
      ++sequence_;
      arrived_ = std::chrono::steady_clock::now();
    }
    if (flags & MF_SOURCE_READERF_ENDOFSTREAM) endOfStream_ = true;
    if (flags & MF_SOURCE_READERF_ERROR) {
      // The error flag without a failed status is still stored as kStatusFail, so readerFailed
      // always comes with a failure.
      readerFailure_ = FAILED(status) ? status : kStatusFail;
      OX_ERROR("The source reader failed and takes no further requests: {}", StatusMessage(readerFailure_));
    }
  }
  // The event is set after the lock is released, so the woken waiter finds the state complete.
  SetEvent(sampleEvent_);
  return S_OK;
}

STDMETHODIMP SourceReaderCB::OnFlush(DWORD) {
  {
    std::lock_guard lock(lock_);
    // A request the flush cancelled may have answered before it ended: nothing of it is a frame.
    sample_.Reset();
    status_ = S_OK;
    // Clears a wake left by a cancelled request, so the next wait does not return at once with
    // nothing.
    ResetEvent(sampleEvent_);
  }
  SetEvent(flushEvent_);
  return S_OK;
}

HRESULT SourceReaderCB::WaitForSample(DWORD timeoutMs, Delivery& out) {
  const DWORD wait = WaitForSingleObject(sampleEvent_, timeoutMs);
  if (wait == WAIT_TIMEOUT) return kStatusWaitTimeout;
  if (wait != WAIT_OBJECT_0) return HRESULT_FROM_WIN32(GetLastError());
  std::lock_guard lock(lock_);
  out.status = status_;
  out.endOfStream = endOfStream_;
  out.readerFailed = FAILED(readerFailure_);
  // A reader failure takes precedence over the callback's own status.
  if (out.readerFailed) out.status = readerFailure_;
  out.sample = std::move(sample_);
  // The stored sample is emptied, so a later wake without a new sample gives the caller null.
  sample_.Reset();
  out.sequence = sequence_;
  out.arrived = arrived_;
  return S_OK;
}

HRESULT SourceReaderCB::WaitForFlush(DWORD timeoutMs) {
  const DWORD wait = WaitForSingleObject(flushEvent_, timeoutMs);
  if (wait == WAIT_TIMEOUT) return kStatusWaitTimeout;
  return wait == WAIT_OBJECT_0 ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}
