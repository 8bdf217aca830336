// Finding the vendor extension unit and the device clock in a UVC device's raw USB descriptors.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

using UsbGuid = std::array<uint8_t, 16>;

// {6FF33D97-7A1F-4C0D-B2D2-59FB178964C5}, in the byte order of a USB descriptor.
inline constexpr UsbGuid kOrvixExtensionUnitGuid = {0x97, 0x3D, 0xF3, 0x6F, 0x1F, 0x7A, 0x0D, 0x4C,
                                                    0xB2, 0xD2, 0x59, 0xFB, 0x17, 0x89, 0x64, 0xC5};

// The registry form of a descriptor-order GUID: {6FF33D97-7A1F-4C0D-B2D2-59FB178964C5}.
std::string GuidText(const UsbGuid& guid);

// The bUnitID of the extension unit with `guid` among the class-specific descriptors of a
// VideoControl interface: interface `interfaceNumber`, or any when it is empty. `descriptors` is
// a descriptor stream as sysfs gives it (the device descriptor, then every configuration). A
// descriptor whose length is impossible ends the walk: what follows it cannot be trusted.
std::optional<uint8_t> FindExtensionUnitId(std::span<const uint8_t> descriptors, const UsbGuid& guid,
                                           std::optional<uint8_t> interfaceNumber);

// dwClockFrequency of the VideoControl header of interface `interfaceNumber` (any when empty): the
// rate of the clock the device's presentation times count in. Empty when missing or zero.
std::optional<uint32_t> FindClockFrequency(std::span<const uint8_t> descriptors, std::optional<uint8_t> interfaceNumber);
