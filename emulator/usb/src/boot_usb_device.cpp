#include "camemu/usb/boot_usb_device.h"

#include <algorithm>

#include "camemu/usb/standard_requests.h"

namespace camemu::usb {

BootUsbDevice::BootUsbDevice(std::shared_ptr<UsbBootDevice> device)
    : device_(std::move(device)),
      descriptors_(BuildControlOnlyDescriptors(device_->VendorId(), device_->ProductId(),
                                               device_->ProductName())) {}

TransferResult BootUsbDevice::Control(const SetupPacket& setup, std::span<uint8_t> data) {
  data = data.first(std::min<size_t>(data.size(), setup.length));
  switch (setup.requestType & kRequestTypeMask) {
    case kTypeStandard: {
      if (!Present()) return {TransferStatus::Gone, 0};
      std::lock_guard lock(mutex_);
      return StandardRequest(setup, data, descriptors_, configuration_).result;
    }
    case kTypeVendor: {
      // The model refuses what the firmware would; a jump ends its time on the bus after the
      // request completes, as the ROM acknowledges it before it runs the program.
      size_t moved = 0;
      const ControlSetup request{setup.requestType, setup.request, setup.value, setup.index};
      const Status status = device_->ControlTransfer(request, data, moved);
      return FromStatus(status, moved);
    }
    default:
      return {TransferStatus::Stall, 0};
  }
}

}  // namespace camemu::usb
