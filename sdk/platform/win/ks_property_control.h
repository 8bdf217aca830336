// Kernel streaming's property interface IKsControl ({28F54685-06FD-11D2-B27A-00A0C9223196}), as
// the streaming drivers document it: the calls the extension unit needs, in their vtable order.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <ks.h>

struct KsPropertyControl : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE KsProperty(KSPROPERTY* property, ULONG propertyLength, void* data,
                                                ULONG dataLength, ULONG* bytesReturned) = 0;
  virtual HRESULT STDMETHODCALLTYPE KsMethod(KSMETHOD* method, ULONG methodLength, void* data, ULONG dataLength,
                                              ULONG* bytesReturned) = 0;
  virtual HRESULT STDMETHODCALLTYPE KsEvent(KSEVENT* event, ULONG eventLength, void* data, ULONG dataLength,
                                             ULONG* bytesReturned) = 0;
};

inline constexpr IID kIidKsControl = {0x28F54685, 0x06FD, 0x11D2, {0xB2, 0x7A, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
