import struct

import pytest

import orvixsdk
from conftest import PAXI, UVC

PRODUCT = b"PAXI-AR0822"


def paxi_image(path):
    """A bootdata image for sensor firmware 25.01.02.03: version-3 header, 4 KiB of content."""
    header = struct.pack("<BHH16s64s16sHBBHHBBBBBBHIHH", 3, 0x80, 0x0F56, bytes(16), PRODUCT, bytes(16), 0,
                         25, 1, 2, 3, 25, 12, 15, 8, 0, 0, 0, 4096, 0, 0)
    assert len(header) == 125
    path.write_bytes(header + bytes(0x80 - len(header)) + b"O" * 4096)
    return path


def test_sensor_upgrade_reports_progress_to_the_end(tmp_path):
    image = paxi_image(tmp_path / "bootdata.bin")
    assert orvixsdk.bootdata_header_from_file(str(image))["productName"] == "PAXI-AR0822"
    seen = []
    with orvixsdk.Camera(PAXI) as camera:
        camera.upgrade_sensor_firmware(str(image), seen.append)
        assert camera.sensor_firmware_version() == "25.01.02.03"
    assert seen == sorted(seen) and seen[-1] == 100 and len(seen) > 10


def test_an_exception_in_the_progress_callback_is_raised_when_the_upgrade_ends(tmp_path):
    image = paxi_image(tmp_path / "bootdata.bin")
    calls = []

    def progress(percent):
        calls.append(percent)
        raise ValueError("stop showing progress")

    with orvixsdk.Camera(PAXI) as camera:
        with pytest.raises(ValueError, match="stop showing progress"):
            camera.upgrade_sensor_firmware(str(image), progress)
        # Called once; the upgrade itself ran to its end.
        assert calls == [calls[0]]
        assert camera.sensor_firmware_version() == "25.01.02.03"


def test_upgrade_failures(tmp_path):
    with orvixsdk.Camera(PAXI) as camera:
        with pytest.raises(orvixsdk.OrvixError) as missing:
            camera.upgrade_sensor_firmware(str(tmp_path / "missing.bin"))
        assert missing.value.function == "OxUpgradeSensorFW" and missing.value.log
    with orvixsdk.Camera(UVC) as camera:
        with pytest.raises(orvixsdk.OrvixError, match="Cannot Support this Function"):
            camera.upgrade_sensor_firmware(str(paxi_image(tmp_path / "bootdata.bin")))
