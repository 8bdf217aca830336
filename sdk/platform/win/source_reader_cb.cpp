#include "platform/win/source_reader_cb.h"

#include <mfapi.h>

#include <cstdio>

#include "platform/platform_status.h"

SourceReaderCB::SourceReaderCB() : event_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

SourceReaderCB::~SourceReaderCB() {
  if (event_) CloseHandle(event_);
}

STDMETHODIMP SourceReaderCB::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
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
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP SourceReaderCB::OnReadSample(HRESULT status, DWORD, DWORD flags, LONGLONG, IMFSample* sample) {
  {
    std::lock_guard lock(lock_);
    if (FAILED(status)) {
      std::printf("Source Reader error: 0x%lX\n", static_cast<unsigned long>(status));
      status_ = status;
    } else if (!sample) {
      status_ = 1;
    } else {
      // Kept, not copied: the waiting caller copies it once into its own buffer.
      sample_ = ComPtr<IMFSample>::Share(sample);
      status_ = S_OK;
      ++sequence_;
      arrived_ = std::chrono::steady_clock::now();
    }
    if (flags & MF_SOURCE_READERF_ENDOFSTREAM) endOfStream_ = true;
  }
  SetEvent(event_);
  return S_OK;
}

HRESULT SourceReaderCB::WaitForSample(DWORD timeoutMs, Delivery& out) {
  const DWORD wait = WaitForSingleObject(event_, timeoutMs);
  if (wait == WAIT_TIMEOUT) return kStatusWaitTimeout;
  if (wait != WAIT_OBJECT_0) return HRESULT_FROM_WIN32(GetLastError());
  std::lock_guard lock(lock_);
  out.status = status_;
  out.endOfStream = endOfStream_;
  out.sample = std::move(sample_);
  sample_.Reset();
  out.sequence = sequence_;
  out.arrived = arrived_;
  return S_OK;
}
