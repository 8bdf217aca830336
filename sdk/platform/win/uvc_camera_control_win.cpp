#include "platform/win/uvc_camera_control_win.h"

#include <strmif.h>

#include "platform/win/ks_property_control.h"

namespace {

template <typename T>
ComPtr<T> Query(IUnknown* source, REFIID iid) {
  ComPtr<T> out;
  if (source) source->QueryInterface(iid, reinterpret_cast<void**>(out.Put()));
  return out;
}

}  // namespace

void UVCCameraControlWin::SetVideoSource(ComPtr<IMFMediaSource> source) { source_ = std::move(source); }

PlatformStatus UVCCameraControlWin::TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                                          uint16_t length) {
  auto control = Query<KsPropertyControl>(source_.Get(), kIidKsControl);
  if (!control) return E_NOINTERFACE;
  KSP_NODE node{};
  node.Property.Set = kExtensionUnitPropertySet;
  node.Property.Id = selector;
  node.Property.Flags = (set ? KSPROPERTY_TYPE_SET : KSPROPERTY_TYPE_GET) | KSPROPERTY_TYPE_TOPOLOGY;
  node.NodeId = unit;
  ULONG returned = 0;
  return control->KsProperty(&node.Property, sizeof(node), data, length, &returned);
}

PlatformStatus UVCCameraControlWin::GetProperty(PropertySet set, long property, long& value, long& flags) {
  if (set == PropertySet::ProcAmp) {
    auto amp = Query<IAMVideoProcAmp>(source_.Get(), __uuidof(IAMVideoProcAmp));
    return amp ? amp->Get(property, &value, &flags) : E_NOINTERFACE;
  }
  auto camera = Query<IAMCameraControl>(source_.Get(), __uuidof(IAMCameraControl));
  return camera ? camera->Get(property, &value, &flags) : E_NOINTERFACE;
}

PlatformStatus UVCCameraControlWin::SetProperty(PropertySet set, long property, long value, long flags) {
  if (set == PropertySet::ProcAmp) {
    auto amp = Query<IAMVideoProcAmp>(source_.Get(), __uuidof(IAMVideoProcAmp));
    return amp ? amp->Set(property, value, flags) : E_NOINTERFACE;
  }
  auto camera = Query<IAMCameraControl>(source_.Get(), __uuidof(IAMCameraControl));
  return camera ? camera->Set(property, value, flags) : E_NOINTERFACE;
}

PlatformStatus UVCCameraControlWin::GetRange(PropertySet set, long property, long& min, long& max, long& step,
                                             long& def, long& caps) {
  if (set == PropertySet::ProcAmp) {
    auto amp = Query<IAMVideoProcAmp>(source_.Get(), __uuidof(IAMVideoProcAmp));
    return amp ? amp->GetRange(property, &min, &max, &step, &def, &caps) : E_NOINTERFACE;
  }
  auto camera = Query<IAMCameraControl>(source_.Get(), __uuidof(IAMCameraControl));
  return camera ? camera->GetRange(property, &min, &max, &step, &def, &caps) : E_NOINTERFACE;
}
