/*
 * Lists Media Foundation's video capture sources as camera records. Enumerate keeps every
 * activation object in the order Media Foundation returned them and makes a record for each that
 * has a friendly name and a symbolic link. The record's index is the object's place in that order,
 * which is what GetActivate takes. Vendor and product IDs come from the link's hardware ID, and
 * the serial number from USBView.
 */
#include "platform/win/platform_camera_list_win.h"

#include <mfapi.h>

#include "common/logger.h"
#include "common/process_exit.h"
#include "platform/win/symbolic_link.h"
#include "platform/win/usb_view.h"
#include "platform/win/uvc_camera_streamer_win.h"
#include "platform/win/wide_text.h"

namespace {

class PlatformDeviceWin : public PlatformDevice {
 public:
  explicit PlatformDeviceWin(ComPtr<IMFActivate> activate) : activate_(std::move(activate)) {}

  std::unique_ptr<CameraStreamer> CreateStreamer(const CameraDeviceInfo& info) override {
    // The list and the new device each hold a reference to the same activation object.
    return UVCCameraStreamer::Create<UVCCameraStreamerWin>(info, activate_);
  }

 private:
  ComPtr<IMFActivate> activate_;
};

// A string attribute of the activation object, or empty.
std::string StringOf(IMFActivate* activate, const GUID& key) {
  wchar_t* text = nullptr;
  UINT32 length = 0;
  // A failed call and a null string both give empty, which Enumerate treats as no record.
  if (FAILED(activate->GetAllocatedString(key, &text, &length)) || !text) return "";
  std::string utf8 = Utf8Of(text);
  CoTaskMemFree(text);
  return utf8;
}

}  // namespace

PlatformCameraListWin::~PlatformCameraListWin() {
  // At the end of the process Media Foundation's threads are gone: its objects go with it.
  if (!orvix::ProcessThreadsEnded()) return;
  for (auto& activate : activates_) activate.Abandon();
  attributes_.Abandon();
}

int PlatformCameraListWin::Enumerate(std::vector<CameraDeviceInfo>& out) {
  out.clear();
  activates_.clear();
  // Earlier results are dropped first, so after a failure both lists are empty and GetActivate
  // returns null.
  attributes_.Reset();
  if (FAILED(mediaFoundation_.Status())) return mediaFoundation_.Status();

  HRESULT hr = MFCreateAttributes(attributes_.Put(), 1);
  if (SUCCEEDED(hr)) {
    hr = attributes_->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
  }
  IMFActivate** devices = nullptr;
  UINT32 count = 0;
  if (SUCCEEDED(hr)) hr = MFEnumDeviceSources(attributes_.Get(), &devices, &count);
  if (FAILED(hr)) {
    OX_ERROR("MFEnumDeviceSources failed: {}", StatusMessage(hr));
    return hr;
  }
  // Every reference is attached before the array that held them is freed.
  for (UINT32 i = 0; i < count; ++i) activates_.push_back(ComPtr<IMFActivate>::Attach(devices[i]));
  CoTaskMemFree(devices);

  for (UINT32 i = 0; i < count; ++i) {
    IMFActivate* activate = activates_[i].Get();
    const std::string name = StringOf(activate, MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME);
    const std::string link = StringOf(activate, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK);
    // The skipped object keeps its slot in activates_: if device 1 lacks a name, the records carry
    // indexes 0 and 2, and GetActivate(2) still reaches the right object.
    if (name.empty() || link.empty()) continue;
    CameraDeviceInfo info;
    info.index = static_cast<int>(i);
    info.interfaceType = USB;
    info.name = name;
    info.displayName = name;
    info.path = link;
    info.hardwareId = winlink::HardwareIdOf(link);
    info.vendorId = winlink::HexAt(info.hardwareId, 4);
    info.productId = winlink::HexAt(info.hardwareId, 13);
    USBView view;
    // Only a return of 0 sets the serial; otherwise it stays empty.
    if (view.GetUSBDeviceSerialNumber(info.vendorId, info.productId, link) == 0) info.serialNumber = view.SerialNumber();
    out.push_back(std::move(info));
  }
  return hr;
}

std::shared_ptr<PlatformDevice> PlatformCameraListWin::GetActivate(int index) {
  if (index < 0 || static_cast<size_t>(index) >= activates_.size()) return nullptr;
  return std::make_shared<PlatformDeviceWin>(activates_[static_cast<size_t>(index)]);
}
