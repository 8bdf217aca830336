// The control backend's requests as the camera's media source receives them: kernel-streaming
// properties for the extension unit, the DirectShow-style property interfaces for standard
// controls. The source is a fake: Wine's media sources offer none of these interfaces.
#include <gtest/gtest.h>
#include <mfidl.h>
#include <strmif.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/win/ks_property_control.h"
#include "platform/win/ks_topology_info.h"
#include "platform/win/uvc_camera_control_win.h"

namespace {

// What a UVC source answers for a control the camera lacks (E_PROP_ID_UNSUPPORTED).
const HRESULT kUnsupported = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// KSNODETYPE_VIDEO_CAMERA_TERMINAL and KSNODETYPE_VIDEO_PROCESSING: nodes of other units.
constexpr GUID kCameraTerminal = {0xDFF229E1, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
constexpr GUID kProcessingUnit = {0xDFF229E2, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// One object for all the interfaces; the reference count is not the test's business.
class FakeSource : public IMFMediaSource, public KsPropertyControl, public IAMVideoProcAmp, public KsTopologyInfo {
 public:
  struct Call {
    GUID set;
    ULONG id;
    ULONG flags;
    ULONG node;
    ULONG propertyLength;
    std::vector<uint8_t> data;
  };
  std::vector<Call> calls;
  std::array<uint8_t, 4> reply{0xDE, 0xAD, 0xBE, 0xEF};
  HRESULT status = S_OK;
  bool hasKs = true;
  // The driver's topology: the node types, and the node that carries the unit's property set. No
  // nodes: no topology interface.
  std::vector<GUID> nodeTypes;
  ULONG unitNode = 0;
  // What a GET without a buffer answers: ERROR_MORE_DATA and this size, or success when 0.
  ULONG deviceLength = 0;

  // The transfers among the calls: those with a payload.
  std::vector<Call> Transfers() const {
    std::vector<Call> transfers;
    for (const auto& call : calls) {
      if (!call.data.empty()) transfers.push_back(call);
    }
    return transfers;
  }
  size_t CallsOfType(ULONG type) const {
    return std::count_if(calls.begin(), calls.end(), [type](const Call& call) { return call.flags & type; });
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == kIidKsTopologyInfo && !nodeTypes.empty()) {
      *out = static_cast<KsTopologyInfo*>(this);
    } else if (iid == kIidKsControl && hasKs) {
      *out = static_cast<KsPropertyControl*>(this);
    } else if (iid == __uuidof(IAMVideoProcAmp)) {
      *out = static_cast<IAMVideoProcAmp*>(this);
    } else if (iid == IID_IUnknown || iid == __uuidof(IMFMediaSource)) {
      *out = static_cast<IMFMediaSource*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // KsPropertyControl
  STDMETHODIMP KsProperty(KSPROPERTY* property, ULONG propertyLength, void* data, ULONG dataLength,
                          ULONG* returned) override {
    const auto* node = reinterpret_cast<const KSP_NODE*>(property);
    auto* bytes = static_cast<uint8_t*>(data);
    calls.push_back({property->Set, property->Id, property->Flags, node->NodeId, propertyLength,
                     std::vector<uint8_t>(bytes, bytes + dataLength)});
    if (property->Flags & KSPROPERTY_TYPE_SETSUPPORT) {
      return node->NodeId == unitNode && IsEqualGUID(property->Set, kExtensionUnitPropertySet) ? S_OK : E_NOTIMPL;
    }
    if (status != S_OK) return status;
    if ((property->Flags & KSPROPERTY_TYPE_GET) && dataLength == 0 && deviceLength != 0) {
      *returned = deviceLength;
      return HRESULT_FROM_WIN32(ERROR_MORE_DATA);
    }
    if (property->Flags & KSPROPERTY_TYPE_GET) {
      std::memcpy(data, reply.data(), std::min<size_t>(dataLength, 4));
      for (ULONG i = 4; i < dataLength; ++i) bytes[i] = static_cast<uint8_t>(i);
    }
    *returned = dataLength;
    return S_OK;
  }

  // KsTopologyInfo: only the nodes.
  STDMETHODIMP get_NumCategories(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Category(DWORD, GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP get_NumConnections(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP get_ConnectionInfo(DWORD, KSTOPOLOGY_CONNECTION*) override { return E_NOTIMPL; }
  STDMETHODIMP get_NodeName(DWORD, WCHAR*, DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP get_NumNodes(DWORD* count) override {
    *count = static_cast<DWORD>(nodeTypes.size());
    return S_OK;
  }
  STDMETHODIMP get_NodeType(DWORD node, GUID* type) override {
    if (node >= nodeTypes.size()) return E_INVALIDARG;
    *type = nodeTypes[node];
    return S_OK;
  }
  STDMETHODIMP CreateNodeInstance(DWORD, REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP KsMethod(KSMETHOD*, ULONG, void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP KsEvent(KSEVENT*, ULONG, void*, ULONG, ULONG*) override { return E_NOTIMPL; }

  // IAMVideoProcAmp: brightness 0..255, 128 now.
  STDMETHODIMP GetRange(long property, long* min, long* max, long* step, long* def, long* caps) override {
    if (property != 0) return kUnsupported;
    *min = 0, *max = 255, *step = 1, *def = 100, *caps = 3;
    return S_OK;
  }
  STDMETHODIMP Set(long property, long value, long flags) override {
    if (property != 0) return kUnsupported;
    brightness = value;
    brightnessFlags = flags;
    return S_OK;
  }
  STDMETHODIMP Get(long property, long* value, long* flags) override {
    if (property != 0) return kUnsupported;
    *value = brightness;
    *flags = brightnessFlags;
    return S_OK;
  }
  long brightness = 128;
  long brightnessFlags = 2;

  // IMFMediaSource: never reached by the control backend.
  STDMETHODIMP GetEvent(DWORD, IMFMediaEvent**) override { return E_NOTIMPL; }
  STDMETHODIMP BeginGetEvent(IMFAsyncCallback*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP EndGetEvent(IMFAsyncResult*, IMFMediaEvent**) override { return E_NOTIMPL; }
  STDMETHODIMP QueueEvent(MediaEventType, REFGUID, HRESULT, const PROPVARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCharacteristics(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP CreatePresentationDescriptor(IMFPresentationDescriptor**) override { return E_NOTIMPL; }
  STDMETHODIMP Start(IMFPresentationDescriptor*, const GUID*, const PROPVARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP Stop() override { return E_NOTIMPL; }
  STDMETHODIMP Pause() override { return E_NOTIMPL; }
  STDMETHODIMP Shutdown() override { return E_NOTIMPL; }
};

class ControlWin : public ::testing::Test {
 protected:
  void SetUp() override { control.SetVideoSource(ComPtr<IMFMediaSource>::Share(&source)); }

  FakeSource source;
  UVCCameraControlWin control{CameraDeviceInfo{}};
};

TEST_F(ControlWin, ExtensionUnitRequestsAreTopologyPropertiesOfTheUnitsNode) {
  std::array<uint8_t, 4> data{1, 2, 3, 4};
  ASSERT_EQ(control.SetExtensionUnit({kExtensionUnitNode, 5, kUvcSetCur, 4, data.data()}), 0);
  ASSERT_EQ(control.GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, data.data()}), 0);
  EXPECT_EQ(data, source.reply);

  const auto transfers = source.Transfers();
  ASSERT_EQ(transfers.size(), 2u);
  const GUID expectedSet = {0x6FF33D97, 0x7A1F, 0x4C0D, {0xB2, 0xD2, 0x59, 0xFB, 0x17, 0x89, 0x64, 0xC5}};
  for (const auto& call : transfers) {
    EXPECT_TRUE(IsEqualGUID(call.set, expectedSet));
    EXPECT_EQ(call.node, 2u);
    EXPECT_EQ(call.propertyLength, sizeof(KSP_NODE));
    EXPECT_TRUE(call.flags & KSPROPERTY_TYPE_TOPOLOGY);
  }
  EXPECT_EQ(transfers[0].id, 5u);
  EXPECT_EQ(transfers[0].flags & ~KSPROPERTY_TYPE_TOPOLOGY, static_cast<ULONG>(KSPROPERTY_TYPE_SET));
  EXPECT_EQ(transfers[0].data, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(transfers[1].id, 1u);
  EXPECT_EQ(transfers[1].flags & ~KSPROPERTY_TYPE_TOPOLOGY, static_cast<ULONG>(KSPROPERTY_TYPE_GET));
}

TEST_F(ControlWin, ExtensionUnitIsTheTopologyNodeThatCarriesItsPropertySet) {
  // Another vendor's unit at node 2, the cameras' own at node 4.
  source.nodeTypes = {kCameraTerminal, kProcessingUnit, kKsNodeTypeDevSpecific, kProcessingUnit,
                      kKsNodeTypeDevSpecific};
  source.unitNode = 4;
  std::array<uint8_t, 4> data{};
  ASSERT_EQ(control.GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, data.data()}), 0);
  ASSERT_EQ(control.SetExtensionUnit({kExtensionUnitNode, 2, kUvcSetCur, 4, data.data()}), 0);
  for (const auto& call : source.calls) {
    if (!(call.flags & KSPROPERTY_TYPE_SETSUPPORT)) {
      EXPECT_EQ(call.node, 4u);  // size queries and transfers
    }
  }
  ASSERT_EQ(source.Transfers().size(), 2u);
  // Looked up once per source: both vendor-specific nodes asked, node 4 said yes.
  EXPECT_EQ(source.CallsOfType(KSPROPERTY_TYPE_SETSUPPORT), 2u);

  // A new source is looked up again; a single vendor-specific node that does not answer the
  // set-support question is the unit all the same.
  control.SetVideoSource(ComPtr<IMFMediaSource>::Share(&source));
  source.calls.clear();
  source.nodeTypes = {kCameraTerminal, kProcessingUnit, kProcessingUnit, kKsNodeTypeDevSpecific};
  ASSERT_EQ(control.GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, data.data()}), 0);
  ASSERT_EQ(source.Transfers().size(), 1u);
  EXPECT_EQ(source.Transfers()[0].node, 3u);
}

TEST_F(ControlWin, PayloadHasTheLengthTheDeviceAnswers) {
  source.deviceLength = 512;
  // A GET shorter than the device's payload: read at 512, handed back cut.
  std::vector<uint8_t> got(32, 0xAA);
  ASSERT_EQ(control.GetExtensionUnit({kExtensionUnitNode, 9, kUvcGetCur, 32, got.data()}), 0);
  ASSERT_EQ(source.Transfers().size(), 1u);
  EXPECT_EQ(source.Transfers()[0].data.size(), 512u);
  EXPECT_EQ(got[0], 0xDE);
  EXPECT_EQ(got[31], 31);

  // A SET: sent at 512, the caller's bytes then zeros.
  std::vector<uint8_t> sent(32, 0x5A);
  ASSERT_EQ(control.SetExtensionUnit({kExtensionUnitNode, 9, kUvcSetCur, 32, sent.data()}), 0);
  const auto transfers = source.Transfers();
  ASSERT_EQ(transfers.size(), 2u);
  const auto& payload = transfers[1].data;
  ASSERT_EQ(payload.size(), 512u);
  EXPECT_EQ(std::count(payload.begin(), payload.begin() + 32, 0x5A), 32);
  EXPECT_EQ(std::count(payload.begin() + 32, payload.end(), 0), 480);
  // The size is asked once per selector.
  EXPECT_EQ(std::count_if(source.calls.begin(), source.calls.end(), [](const auto& call) { return call.data.empty(); }),
            1);

  // Longer than the device's: the tail the device has not got is zeros.
  std::vector<uint8_t> longer(600, 0xAA);
  ASSERT_EQ(control.GetExtensionUnit({kExtensionUnitNode, 9, kUvcGetCur, 600, longer.data()}), 0);
  EXPECT_EQ(source.Transfers().back().data.size(), 512u);
  EXPECT_EQ(longer[511], 511 & 0xFF);
  EXPECT_EQ(std::count(longer.begin() + 512, longer.end(), 0), 88);

  // A device that does not say: the caller's length.
  source.deviceLength = 0;
  std::array<uint8_t, 4> four{};
  ASSERT_EQ(control.GetExtensionUnit({kExtensionUnitNode, 3, kUvcGetCur, 4, four.data()}), 0);
  EXPECT_EQ(source.Transfers().back().data.size(), 4u);
}

TEST_F(ControlWin, ExtensionUnitFailures) {
  std::array<uint8_t, 2> data{};
  // A request code the transfer does not match is refused before the device.
  EXPECT_EQ(control.GetExtensionUnit({kExtensionUnitNode, 1, kUvcSetCur, 2, data.data()}), -1);
  EXPECT_TRUE(source.calls.empty());

  source.status = HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
  EXPECT_EQ(control.GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 2, data.data()}), -1);

  source.hasKs = false;  // a source of another driver: no kernel-streaming properties
  EXPECT_EQ(control.SetExtensionUnit({kExtensionUnitNode, 1, kUvcSetCur, 2, data.data()}), -1);

  control.SetVideoSource({});
  EXPECT_EQ(control.SetExtensionUnit({kExtensionUnitNode, 1, kUvcSetCur, 2, data.data()}), -1);
}

TEST_F(ControlWin, StandardControlsGoThroughTheSourcesPropertyInterfaces) {
  long value = 0, flags = 0, min = 0, max = 0, step = 0, def = 0, caps = 0;
  EXPECT_EQ(control.GetProcAmpProperty(0, value, flags), S_OK);
  EXPECT_EQ(value, 128);
  EXPECT_EQ(control.SetProcAmpProperty(0, 7, kControlFlagsManual), S_OK);
  EXPECT_EQ(source.brightness, 7);
  EXPECT_EQ(control.GetProcAmpRange(0, min, max, step, def, caps), S_OK);
  EXPECT_EQ(max, 255);
  EXPECT_EQ(def, 100);
  EXPECT_EQ(control.GetProcAmpProperty(3, value, flags), kUnsupported);
  // No camera-control interface on this source: its status, not a crash.
  EXPECT_EQ(control.GetCameraControlProperty(0, value, flags), E_NOINTERFACE);
}

}  // namespace
