import pytest

import orvixsdk
from conftest import PAXI, UVC


@pytest.mark.parametrize("name", ["saturation", "SATURATION", orvixsdk.UvcProperty.SATURATION])
def test_uvc_controls_by_name(name):
    with orvixsdk.Camera(UVC) as camera:
        span = camera.uvc_range(name)
        assert span["min"] < span["default"] < span["max"] and span["step"] > 0
        camera.set_uvc(name, span["min"])
        assert camera.get_uvc(name) == (span["min"], False)


def test_uvc_automatic_mode():
    with orvixsdk.Camera(UVC) as camera:
        camera.set_uvc("white-balance", automatic=True)
        assert camera.get_uvc("white_balance")[1] is True


def test_isp_controls_by_name():
    with orvixsdk.Camera(PAXI) as camera:
        assert camera.isp_range("exposure-time") == {"min": 1, "max": 1000000, "step": 1, "default": 33333}
        camera.set_isp("brightness", -1)
        camera.set_isp("white_balance_temperature", 3200)
        assert camera.get_isp("brightness")[0] == -1
        assert camera.get_isp(orvixsdk.IspProperty.WHITE_BALANCE_TEMPERATURE)[0] == 3200
        camera.set_isp_defaults()
        assert camera.get_isp("brightness")[0] == camera.isp_range("brightness")["default"]


def test_control_names_are_listed():
    assert "white_balance" in orvixsdk.Camera.UVC_CONTROLS
    assert "exposure_time" in orvixsdk.Camera.ISP_CONTROLS and len(orvixsdk.Camera.ISP_CONTROLS) == 25


def test_unknown_names_and_wrong_types_are_refused_before_the_camera_is_asked():
    with orvixsdk.Camera(UVC) as camera:
        with pytest.raises(KeyError, match="known: brightness"):
            camera.get_uvc("brightnes")
        with pytest.raises(TypeError):
            camera.get_uvc(3)
        with pytest.raises(TypeError):
            camera.get_uvc(orvixsdk.IspProperty.BRIGHTNESS)
        with pytest.raises(TypeError):
            camera.set_uvc("gain", "high")


def test_registers_round_trip():
    with orvixsdk.Camera(PAXI) as camera:
        chip = camera.ap1302_read(0x0000)
        assert chip != 0
        camera.ap1302_write(0x7000, 0x1234)  # brightness register
        assert camera.ap1302_read(0x7000) == 0x1234
        assert len(camera.i2c_read(0x54, 2, 0x0000, 16)) == 16
