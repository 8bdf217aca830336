/*
 * Routes the standard UVC controls to the media source's IAMVideoProcAmp or IAMCameraControl,
 * queried afresh on each call, and extension-unit transfers to kernel-streaming property requests
 * on a topology node. SetVideoSource empties the per-source caches, the extension node and each
 * selector's device length, so a new source is looked up again. TransferExtensionUnit resolves the
 * node, asks the selector's device length, hands both lengths to ExtensionPayload and delivers the
 * result only when the request succeeded.
 */
#include "platform/win/uvc_camera_control_win.h"

#include <strmif.h>

#include "common/logger.h"
#include "platform/extension_payload.h"
#include "platform/win/ks_property_control.h"
#include "platform/win/ks_topology_info.h"

namespace {

// A request of the extension unit's property set on topology node `node`.
KSP_NODE UnitProperty(ULONG node, ULONG selector, ULONG type) {
  KSP_NODE property{};
  property.Property.Set = kExtensionUnitPropertySet;
  property.Property.Id = selector;
  // The topology flag makes the request address NodeId instead of the filter as a whole.
  property.Property.Flags = type | KSPROPERTY_TYPE_TOPOLOGY;
  property.NodeId = node;
  return property;
}

template <typename T>
ComPtr<T> Query(IUnknown* source, REFIID iid) {
  ComPtr<T> out;
  // A null source or a failed query leaves the pointer empty; callers then answer E_NOINTERFACE or
  // fall back.
  if (source) source->QueryInterface(iid, reinterpret_cast<void**>(out.Put()));
  return out;
}

}  // namespace

void UVCCameraControlWin::SetVideoSource(ComPtr<IMFMediaSource> source) {
  source_ = std::move(source);
  // Another source can have another topology and other payload sizes, so both caches must start
  // empty again.
  extensionNode_.reset();
  deviceLengths_.fill(std::nullopt);
}

ULONG UVCCameraControlWin::ExtensionNode(uint8_t unit) {
  if (extensionNode_) return *extensionNode_;
  // A node index is not the unit's ID on the bus: the unit is the vendor-specific node that says it
  // carries the unit's property set, else the first vendor-specific node, else the cameras' own.
  std::optional<ULONG> carrier;
  std::optional<ULONG> firstVendorNode;
  auto topology = Query<KsTopologyInfo>(source_.Get(), kIidKsTopologyInfo);
  auto control = Query<KsPropertyControl>(source_.Get(), kIidKsControl);
  DWORD nodes = 0;
  if (topology && control && SUCCEEDED(topology->get_NumNodes(&nodes))) {
    // The loop stops at the first node that carries the set; later vendor nodes are not probed.
    for (DWORD node = 0; node < nodes && !carrier; ++node) {
      GUID type{};
      if (FAILED(topology->get_NodeType(node, &type)) || !IsEqualGUID(type, kKsNodeTypeDevSpecific)) continue;
      if (!firstVendorNode) firstVendorNode = node;
      KSP_NODE support = UnitProperty(node, 0, KSPROPERTY_TYPE_SETSUPPORT);
      ULONG returned = 0;
      // A bufferless support query that succeeds counts as the node carrying the set; selector 0
      // serves only as this probe.
      if (SUCCEEDED(control->KsProperty(&support.Property, sizeof support, nullptr, 0, &returned))) carrier = node;
    }
  }
  // With vendor-specific nodes 2 and 4 and only 4 answering the probe, the node is 4; with no
  // answer it is 2; with none, the unit number itself. Any result stays cached until
  // SetVideoSource.
  extensionNode_ = carrier.value_or(firstVendorNode.value_or(unit));
  const char* why = carrier           ? "the node that carries its property set"
                    : firstVendorNode ? "the first vendor-specific node"
                    : topology        ? "the topology lists no vendor-specific node"
                                      : "the source has no topology";
  OX_INFO("Extension unit at topology node {} of {}: {}", *extensionNode_, nodes, why);
  return *extensionNode_;
}

uint16_t UVCCameraControlWin::DeviceLength(KsPropertyControl* control, ULONG node, uint8_t selector) {
  // A uint8_t selector always fits the 256 entries; a cached 0 means the device gave no size and
  // is not asked again.
  auto& known = deviceLengths_[selector];
  if (known) return *known;
  // A GET without a buffer answers ERROR_MORE_DATA and the size the device takes.
  KSP_NODE property = UnitProperty(node, selector, KSPROPERTY_TYPE_GET);
  ULONG size = 0;
  const HRESULT hr = control->KsProperty(&property.Property, sizeof property, nullptr, 0, &size);
  // Any other answer, a size of 0, or one above 65535 caches 0.
  known = hr == HRESULT_FROM_WIN32(ERROR_MORE_DATA) && size > 0 && size <= UINT16_MAX ? static_cast<uint16_t>(size) : 0;
  return *known;
}

PlatformStatus UVCCameraControlWin::TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                                          uint16_t length) {
  auto control = Query<KsPropertyControl>(source_.Get(), kIidKsControl);
  if (!control) return E_NOINTERFACE;
  // A null buffer is accepted only with zero length.
  if (!data && length) return kStatusFail;
  // Only the vendor unit's ID is translated to a node; any other value is used as the node index
  // as it is.
  const ULONG node = unit == kExtensionUnitNode ? ExtensionNode(unit) : unit;
  // The device's length, 0 when unknown, goes to ExtensionPayload with the caller's; Resized()
  // reports when they differ.
  const ExtensionPayload payload(set, data, length, DeviceLength(control.Get(), node, selector), resized_);
  if (payload.Resized()) {
    OX_DEBUG("Extension unit selector {} takes {} bytes, not {}", selector, payload.Length(), length);
  }
  KSP_NODE property = UnitProperty(node, selector, set ? KSPROPERTY_TYPE_SET : KSPROPERTY_TYPE_GET);
  ULONG returned = 0;
  const HRESULT hr = control->KsProperty(&property.Property, sizeof property, payload.Data(), payload.Length(), &returned);
  // Deliver runs only after a successful transfer.
  if (SUCCEEDED(hr)) payload.Deliver();
  return hr;
}

PlatformStatus UVCCameraControlWin::GetProperty(PropertySet set, long property, long& value, long& flags) {
  // Every set other than ProcAmp goes to the camera-control interface.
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
