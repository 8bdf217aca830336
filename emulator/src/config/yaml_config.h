// Device configurations from a YAML file:
//
//   devices:
//     - preset: paxi                # optional: start from a preset, the keys below override it
//       family: paxi                # paxi, paxs or uvc; required without a preset
//       name: "PAXI AR0822 Camera"  # friendly name
//       vendor_id: 0x2B7A
//       product_id: 0x0822
//       serial: PX0822A1B2C         # empty: no serial number
//       speed: super                # low, full, high, super
//       media_types:                # what the sensor gives; the link may lower a rate
//                                   # (emulator/README.md, the USB face)
//         - {format: YUY2, width: 1280, height: 720, fps: 30}   # fps: N or [num, den]
//       firmware: 24.07.03.01       # bridge firmware; also [24, 7, 3, 1]
//       i2c_payload_length: 256     # generic I2C selector length; default by firmware version
//       mcu_firmware: 24.07.01.01
//       sensor: {chip: AR0822, id: 0x6C, customer_id: 0x0091, fuse_id: <32 hex digits>}
//       header: 3                   # 2, 3 or erased
//       image: eeprom.bin           # EEPROM (PAXI) or flash (PAXS) image; relative to this file
//       mcu_password: <64 hex digits>
//       controls: [brightness, gain]
//       free_running: false
//       timing:                     # device times in microseconds; all optional
//         transfer_us: 1000         # one control transfer; default by USB speed
//         sensor_access_us: 2500    # AP1302 sensor-access engine busy
//         isp_wake_us: 12000        # AP1302 standby to running
//         isp_boot_us: 20000        # AP1302 reset released to answering
//         otp_load_us: 10000        # sensor OTP fuse load
//         stream_start_us: 0        # added to the first frame interval
//         reenumerate_us: 100000    # off the bus after a restart, program mode or a jump
//         eeprom_write_us: 5000     # I2C EEPROM write cycle of one page
//         spi_erase_us: 150000      # SPI flash sector erase
//         spi_program_us: 700       # SPI flash page program
//       faults:
//         unplugged: false
//         in_use: false
//         isp_busy: false
//         sid_check_busy: false
//         fail_transfers:
//           - {kind: xu, selector: 6, nth: 2}   # kind: xu, control, frame or boot
//           - {kind: xu, selector: 5, direction: get, nth: 1, effect: unplug}
//           - {kind: control, control: brightness, direction: set, effect: busy}
//           - {kind: frame, nth: 1, effect: drop}
//             # direction: any, get or set; effect: stall (default), busy, short (control
//             # reads), unplug, drop or end (frames)
#pragma once

#include <string>
#include <vector>

#include "camemu/device_config.h"

namespace camemu {

// Throws std::runtime_error "<file>:<line>: <key>: <problem>" for a file it cannot use.
std::vector<DeviceConfig> LoadYamlConfig(const std::string& path);

}  // namespace camemu
