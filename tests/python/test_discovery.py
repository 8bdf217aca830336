import pytest

import orvixsdk
from conftest import PAXI, PAXS, UVC


def test_discovery_lists_the_cameras_in_bus_order():
    names = orvixsdk.discover()
    assert len(names) == 3
    assert names[PAXI].startswith("PAXI AR0822 Camera")
    assert names[PAXS].startswith("PAXS AR0234 Camera")
    assert names[UVC] == "Generic USB Camera"


@pytest.mark.parametrize("index, product, orvix", [
    (PAXI, orvixsdk.ProductType.OCI, True),
    (PAXS, orvixsdk.ProductType.OCS, True),
    (UVC, orvixsdk.ProductType.GENERIC_UVC, False),
])
def test_device_information(index, product, orvix):
    camera = orvixsdk.Camera(index)
    assert orvixsdk.discover()[index].startswith(camera.name)
    assert camera.product_type == product
    assert camera.is_orvix is orvix
    assert camera.interface_type == orvixsdk.InterfaceType.USB
    assert camera.path
    with camera:
        assert isinstance(camera.usb_speed(), orvixsdk.UsbSpeed)
        assert camera.hardware_id()
        if orvix:
            assert camera.usb_firmware_version().count(".") == 3


def test_a_camera_is_found_by_serial_number_or_path():
    paxs = orvixsdk.Camera(PAXS)
    assert paxs.serial_number.endswith(orvixsdk.discover()[PAXS][-5:])
    for key in (paxs.serial_number, paxs.path):
        assert orvixsdk.find_camera(key) == PAXS
        assert orvixsdk.Camera(serial=key).name == paxs.name
    with pytest.raises(orvixsdk.OrvixError) as error:
        orvixsdk.Camera(serial="NO-SUCH-SERIAL")
    assert error.value.function == "OxFindCameraDevice" and error.value.result == -1
    assert "No camera with the serial number or path: NO-SUCH-SERIAL" in error.value.log


def test_the_camera_is_open_inside_its_with_block_only():
    camera = orvixsdk.Camera(UVC)
    assert repr(camera) == "Camera(2: Generic USB Camera)"
    assert not camera.is_open
    with camera as same:
        assert same is camera and camera.is_open
        formats = camera.formats()
    assert not camera.is_open
    assert formats[0] == orvixsdk.Format(0, 640, 480, 30, orvixsdk.ImageFormat.YUY2)
    assert {f.format for f in formats} >= {orvixsdk.ImageFormat.YUY2, orvixsdk.ImageFormat.NV12,
                                          orvixsdk.ImageFormat.MJPG}


def test_bootdata_header_as_a_dict():
    with orvixsdk.Camera(PAXI) as camera:
        header = camera.bootdata_header()
        assert camera.header_version() == header["headerVersion"] == 3
    assert header["productName"] == "PAXI-AR0822"
    assert len(header["sensorFuseId"]) == 16
    assert header["rmFwVersion"] == (1, 0)
