#include "platform/win/uvc_camera_streamer_win.h"

#include <mfapi.h>
#include <mferror.h>

#include <cstring>

#include "common/legacy_logger.h"
#include "common/logger.h"
#include "common/process_exit.h"

namespace {

OX_IMAGE_FORMAT FormatOf(const GUID& subtype) {
  if (subtype == MFVideoFormat_YUY2) return OX_FORMAT_YUY2;
  if (subtype == MFVideoFormat_UYVY) return OX_FORMAT_UYVY;
  if (subtype == MFVideoFormat_NV12) return OX_FORMAT_NV12;
  if (subtype == MFVideoFormat_MJPG) return OX_FORMAT_MJPG;
  return OX_FORMAT_NONE;
}

const char* SubtypeName(OX_IMAGE_FORMAT format) {
  switch (format) {
    case OX_FORMAT_YUY2: return "MFVideoFormat_YUY2";
    case OX_FORMAT_UYVY: return "MFVideoFormat_UYVY";
    case OX_FORMAT_NV12: return "MFVideoFormat_NV12";
    case OX_FORMAT_MJPG: return "MFVideoFormat_MJPG";
    default: return "Other";
  }
}

// A wait that brought no frame.
FrameWait Ended(FrameWait::Kind kind, PlatformStatus status = kStatusOk) {
  FrameWait wait;
  wait.kind = kind;
  wait.status = status;
  return wait;
}

// Long enough for a reader to cancel its request; a flush that does not end is a failure.
constexpr DWORD kFlushTimeoutMs = 2000;

}  // namespace

UVCCameraStreamerWin::UVCCameraStreamerWin(const CameraDeviceInfo& info, ComPtr<IMFActivate> activate)
    : activate_(std::move(activate)), control_(std::make_shared<UVCCameraControlWin>(info)) {}

UVCCameraStreamerWin::~UVCCameraStreamerWin() {
  if (orvix::ProcessThreadsEnded()) {
    // A camera still held at the end of the process: Media Foundation's threads are gone, and a
    // flush or shutdown would wait for them. Its objects go with the process.
    locked_.Abandon();
    locked2D_.Abandon();
    reader_.Abandon();
    source_.Abandon();
    activate_.Abandon();
    control_->AbandonVideoSource();
    return;
  }
  SettleLoan();
  CloseDevice();
}

HRESULT UVCCameraStreamerWin::ActivateReader(IMFAttributes* attributes, ComPtr<IMFMediaSource>& source,
                                             ComPtr<IMFSourceReader>& reader) {
  if (!activate_) return E_POINTER;
  HRESULT hr = activate_->ActivateObject(__uuidof(IMFMediaSource), reinterpret_cast<void**>(source.Put()));
  if (FAILED(hr)) {
    OX_ERROR("ActivateObject FAILED, errMsg = {}", StatusMessage(hr));
    return hr;
  }
  hr = MFCreateSourceReaderFromMediaSource(source.Get(), attributes, reader.Put());
  if (FAILED(hr)) {
    OX_ERROR("CreateSourceReaderFromMediaSource FAILED, errMsg = {}", StatusMessage(hr));
    source.Reset();
    activate_->ShutdownObject();
  }
  return hr;
}

PlatformStatus UVCCameraStreamerWin::OpenDevice() {
  if (FAILED(mediaFoundation_.Status())) return mediaFoundation_.Status();
  auto* callback = new SourceReaderCB();
  if (!callback->Valid()) {
    const PlatformStatus status = HRESULT_FROM_WIN32(GetLastError());
    callback->Release();
    return status;
  }
  ComPtr<IMFAttributes> attributes;
  HRESULT hr = MFCreateAttributes(attributes.Put(), 1);
  if (SUCCEEDED(hr)) hr = attributes->SetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, callback);
  if (FAILED(hr)) {
    OX_ERROR("SetUnknown FAILED, errMsg = {}", StatusMessage(hr));
    callback->Release();
    return hr;
  }
  // Media Foundation calls back into this module's code from now on.
  orvix::KeepModuleLoaded();
  ComPtr<IMFMediaSource> source;
  ComPtr<IMFSourceReader> reader;
  hr = ActivateReader(attributes.Get(), source, reader);
  if (FAILED(hr)) {
    callback->Release();
    return hr;
  }
  source_ = std::move(source);
  reader_ = std::move(reader);
  callback_ = callback;
  requestPending_ = false;
  readerFailure_ = kStatusOk;
  lineBytes_ = 0;
  control_->SetVideoSource(source_);
  return kStatusOk;
}

HRESULT UVCCameraStreamerWin::FlushReader() {
  HRESULT hr = reader_->Flush(MF_SOURCE_READER_ALL_STREAMS);
  if (SUCCEEDED(hr)) hr = callback_->WaitForFlush(kFlushTimeoutMs);
  if (FAILED(hr)) OX_ERROR("Flush VideoReader failed, errMsg = {}", StatusMessage(hr));
  requestPending_ = false;
  return hr;
}

void UVCCameraStreamerWin::CloseDevice() {
  UnlockFrame();
  // A reader that failed takes no further calls; one without a request has nothing to cancel.
  if (reader_ && callback_ && requestPending_ && readerFailure_ == kStatusOk) FlushReader();
  control_->SetVideoSource({});
  reader_.Reset();
  source_.Reset();
  if (callback_) std::exchange(callback_, nullptr)->Release();
  if (activate_) activate_->ShutdownObject();
  requestPending_ = false;
  readerFailure_ = kStatusOk;
}

PlatformStatus UVCCameraStreamerWin::GetNativeMediaType(size_t index, NativeMediaType& type) {
  if (!reader_) return kStatusInvalidRequest;
  ComPtr<IMFMediaType> native;
  HRESULT hr = reader_->GetNativeMediaType(0, static_cast<DWORD>(index), native.Put());
  if (FAILED(hr)) return hr;
  GUID subtype{};
  UINT32 width = 0, height = 0, numerator = 0, denominator = 1;
  if (FAILED(native->GetGUID(MF_MT_SUBTYPE, &subtype)) ||
      FAILED(MFGetAttributeSize(native.Get(), MF_MT_FRAME_SIZE, &width, &height)) ||
      FAILED(MFGetAttributeRatio(native.Get(), MF_MT_FRAME_RATE, &numerator, &denominator))) {
    return MF_E_ATTRIBUTENOTFOUND;
  }
  const UINT32 sampleSize = MFGetAttributeUINT32(native.Get(), MF_MT_SAMPLE_SIZE, 0);
  type.format = FormatOf(subtype);
  type.subtype = SubtypeName(type.format);
  type.width = static_cast<uint16_t>(width);
  type.height = static_cast<uint16_t>(height);
  type.fpsNumerator = numerator;
  type.fpsDenominator = denominator ? denominator : 1;
  // MJPG frames vary: the type's sample size, or room for an uncompressed frame.
  type.maxFrameBytes = sampleSize ? sampleSize : static_cast<size_t>(width) * height * 2;
  OX_TRACE("Descrpition: MF_MT_SUBTYPE={}, MF_MT_FRAME_SIZE=W: {} H: {}, MF_MT_FRAME_RATE={}/{}", type.subtype,
           width, height, numerator, denominator);
  return kStatusOk;
}

PlatformStatus UVCCameraStreamerWin::SelectMediaType(size_t index) {
  if (!reader_) return kStatusInvalidRequest;
  if (readerFailure_ != kStatusOk) return readerFailure_;  // a failed reader takes no calls
  ComPtr<IMFMediaType> native;
  const HRESULT hr = reader_->GetNativeMediaType(0, static_cast<DWORD>(index), native.Put());
  if (FAILED(hr)) return hr;
  // The reader refuses a new type while a request is outstanding (after a wait that timed out).
  if (requestPending_) {
    if (const HRESULT flushed = FlushReader(); FAILED(flushed)) return flushed;
  }
  // The native type as it stands: its size, subtype and rate are what the format asked for.
  const HRESULT selected = reader_->SetCurrentMediaType(0, nullptr, native.Get());
  GUID subtype{};
  UINT32 width = 0, height = 0;
  lineBytes_ = 0;
  if (SUCCEEDED(selected) && SUCCEEDED(native->GetGUID(MF_MT_SUBTYPE, &subtype)) &&
      SUCCEEDED(MFGetAttributeSize(native.Get(), MF_MT_FRAME_SIZE, &width, &height)) &&
      FAILED(MFGetStrideForBitmapInfoHeader(subtype.Data1, width, &lineBytes_))) {
    lineBytes_ = 0;  // a compressed format: no lines
  }
  return selected;
}

PlatformStatus UVCCameraStreamerWin::ProbeDevice() {
  if (!reader_) return kStatusInvalidRequest;
  if (readerFailure_ != kStatusOk) return readerFailure_;
  ComPtr<IMFMediaType> native;
  return reader_->GetNativeMediaType(0, 0, native.Put());
}

PlatformStatus UVCCameraStreamerWin::RequestFrames() {
  if (!reader_) return kStatusInvalidRequest;
  if (readerFailure_ != kStatusOk) return readerFailure_;
  if (requestPending_) return kStatusOk;
  const HRESULT hr =
      reader_->ReadSample(static_cast<DWORD>(MF_SOURCE_READER_ANY_STREAM), 0, nullptr, nullptr, nullptr, nullptr);
  if (SUCCEEDED(hr)) requestPending_ = true;
  return hr;
}

FrameWait UVCCameraStreamerWin::NextFrame(uint16_t timeoutMs) {
  using Kind = FrameWait::Kind;
  if (!callback_) return Ended(Kind::StreamFailed, kStatusInvalidRequest);
  if (readerFailure_ != kStatusOk) return Ended(Kind::ReaderFailed, readerFailure_);
  // No new request while one is outstanding: it is the frame this call waits for.
  if (const PlatformStatus request = RequestFrames(); request != kStatusOk) {
    return Ended(Kind::RequestFailed, request);
  }
  SourceReaderCB::Delivery delivery;
  const HRESULT wait = callback_->WaitForSample(timeoutMs, delivery);
  if (wait == kStatusWaitTimeout) return Ended(Kind::Timeout, kStatusOk);
  if (FAILED(wait)) return Ended(Kind::StreamFailed, wait);
  requestPending_ = false;
  if (delivery.readerFailed) {
    readerFailure_ = delivery.status;
    return Ended(Kind::ReaderFailed, readerFailure_);
  }
  if (delivery.endOfStream) return Ended(Kind::EndOfStream, kStatusOk);
  if (FAILED(delivery.status)) return Ended(Kind::StreamFailed, delivery.status);
  if (!delivery.sample) return Ended(Kind::Timeout, kStatusOk);

  BYTE* data = nullptr;
  DWORD length = 0;
  if (const HRESULT hr = LockFrame(delivery.sample.Get(), data, length); FAILED(hr)) {
    OZ_ERROR("Buffer Lock FAIL!");
    return Ended(Kind::StreamFailed, hr);
  }
  FrameWait frame = Ended(Kind::Frame);
  frame.size = length;
  frame.sequence = delivery.sequence;
  frame.hostTimeUs = HostTimeUs(delivery.arrived);  // not when the caller came for it
  frame.data = data;
  return frame;
}

HRESULT UVCCameraStreamerWin::LockFrame(IMFSample* sample, BYTE*& data, DWORD& length) {
  DWORD count = 0;
  ComPtr<IMFMediaBuffer> buffer;
  HRESULT hr = sample->GetBufferCount(&count);
  // One buffer is used as it is; several are first joined into one.
  if (SUCCEEDED(hr)) hr = count == 1 ? sample->GetBufferByIndex(0, buffer.Put()) : sample->ConvertToContiguousBuffer(buffer.Put());
  if (FAILED(hr)) return hr;
  // A frame in video memory or of the device's own layout: its lines in place where they lie back
  // to back, top line first; a lock of the plain buffer would copy them first.
  ComPtr<IMF2DBuffer> lines;
  if (SUCCEEDED(buffer.As(lines))) {
    BYTE* first = nullptr;
    LONG pitch = 0;
    if (SUCCEEDED(lines->Lock2D(&first, &pitch))) {
      // Back to back: the buffer says so, or its pitch is the line of the selected type.
      BOOL contiguous = FALSE;
      if (FAILED(lines->IsContiguousFormat(&contiguous))) contiguous = FALSE;
      if (pitch > 0 && (contiguous || pitch == lineBytes_) && SUCCEEDED(lines->GetContiguousLength(&length))) {
        data = first;
        locked2D_ = std::move(lines);
        return S_OK;
      }
      lines->Unlock2D();  // padded or bottom-up lines: the plain lock makes them contiguous
    }
  }
  hr = buffer->Lock(&data, nullptr, &length);
  if (SUCCEEDED(hr)) locked_ = std::move(buffer);
  return hr;
}

void UVCCameraStreamerWin::UnlockFrame() {
  if (locked2D_) {
    locked2D_->Unlock2D();
    locked2D_.Reset();
  }
  if (locked_) {
    locked_->Unlock();
    locked_.Reset();
  }
}

FrameWait UVCCameraStreamerWin::WaitFrame(uint8_t* dst, size_t capacity, uint16_t timeoutMs) {
  FrameWait frame = NextFrame(timeoutMs);
  if (frame.kind != FrameWait::Kind::Frame) return frame;
  if (dst) {
    if (frame.size > capacity) {
      frame.kind = FrameWait::Kind::TooSmall;
    } else {
      std::memcpy(dst, frame.data, frame.size);
    }
  }
  frame.data = nullptr;
  UnlockFrame();
  return frame;
}

FrameWait UVCCameraStreamerWin::BorrowFrame(uint16_t timeoutMs) { return NextFrame(timeoutMs); }

void UVCCameraStreamerWin::ReturnFrame() { UnlockFrame(); }
