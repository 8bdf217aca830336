import numpy as np
import pytest

import orvixsdk
from conftest import PAXI, UVC, streaming


def test_a_failure_carries_the_function_the_result_and_the_logged_text():
    with pytest.raises(orvixsdk.OrvixError) as failure:
        orvixsdk.Camera(7)
    error = failure.value
    assert isinstance(error, RuntimeError)
    assert error.function == "OxInitialCameraDevice" and error.result == -1
    assert "Device index out of range: 7, size: 3" in error.log
    assert error.log in str(error)


def test_calls_on_a_closed_camera_fail_cleanly():
    camera = orvixsdk.Camera(UVC)
    for call in (camera.get_image, camera.start_streaming, camera.formats,
                 lambda: camera.get_uvc("brightness")):
        with pytest.raises(orvixsdk.OrvixError):
            call()
    with camera:
        pass
    with pytest.raises(orvixsdk.OrvixError):
        camera.get_uvc("brightness")


def test_calls_on_a_released_handle_fail_with_the_sdks_text():
    camera = orvixsdk.Camera(PAXI)
    camera.open()
    camera.release()
    camera.release()  # twice is harmless
    for call in (camera.open, lambda: camera.set_isp("gain", 1), camera.get_image):
        with pytest.raises(orvixsdk.OrvixError, match="Invalid Camera Pointer"):
            call()
    with pytest.raises(orvixsdk.OrvixError):  # the device record's getters fail without a message
        camera.name


def test_a_missing_frame_is_told_apart_by_its_result():
    with orvixsdk.Camera(UVC) as camera:
        with pytest.raises(orvixsdk.OrvixError) as failure:
            camera.get_image(timeout=50)  # not streaming
        assert failure.value.result in (orvixsdk.CaptureResult.NO_FRAME, orvixsdk.CaptureResult.FAILED)


def test_out_arrays_the_sdk_cannot_write_into_are_refused():
    with orvixsdk.Camera(UVC) as camera:
        streaming(camera)
        with pytest.raises(TypeError):
            camera.get_image(out=np.zeros(640 * 480, dtype=np.uint16))
        with pytest.raises(ValueError):
            camera.get_image(out=np.zeros((640, 960), dtype=np.uint8)[:, ::2])
        read_only = np.zeros(640 * 480 * 2, dtype=np.uint8)
        read_only.setflags(write=False)
        with pytest.raises(ValueError):
            camera.get_image(out=read_only)
        # Too small for the frame: refused by the SDK, nothing written.
        small = np.zeros(100, dtype=np.uint8)
        with pytest.raises(orvixsdk.OrvixError) as failure:
            camera.get_image(out=small)
        assert failure.value.result is orvixsdk.CaptureResult.FAILED  # a member, not a bare int
        assert not small.any()
        camera.stop_streaming()


def test_wrong_argument_types_raise_type_error():
    with pytest.raises(TypeError):
        orvixsdk.Camera("0")
    for level in (99, "3", True):  # an enumeration takes its members and their ints only
        with pytest.raises(TypeError):
            orvixsdk.set_log_level(level)
    orvixsdk.set_log_level(orvixsdk.LogLevel.INFO)
    orvixsdk.set_log_level(int(orvixsdk.LogLevel.INFO))
    with orvixsdk.Camera(UVC) as camera:
        with pytest.raises(TypeError):
            camera.set_format(0)
        with pytest.raises(TypeError):
            camera.get_image(timeout=-1)


@pytest.mark.parametrize("call, function, text", [
    # A message the SDK logs over several lines comes whole.
    (lambda camera, image: orvixsdk.upgrade_fx3_firmware(orvixsdk.Fx3Target.RAM, image),
     "OxUpgradeFX3FW", "Firmware download failed unexpectedly with error code: INVALID_FWSIGNATURE"),
    (lambda camera, image: camera.load_profile('{"ProfileName": 1}'),
     "OxLoadProfileConfig", "Validation of schema failed"),
    (lambda camera, image: camera.set_isp("exposure_mode", 99), "OxSetISPImageProcessing", "Range: 0 ~ 2"),
])
def test_failures_carry_what_the_sdk_logged(tmp_path, call, function, text):
    image = tmp_path / "not-a-boot-image.img"
    image.write_bytes(b"\x00" * 64)
    with orvixsdk.Camera(PAXI) as camera:
        with pytest.raises(orvixsdk.OrvixError) as failure:
            call(camera, str(image))
    assert failure.value.function == function
    assert failure.value.result != 0
    assert text in failure.value.log and failure.value.log


@pytest.mark.parametrize("call", [
    lambda camera: camera.set_max_fps(271),
    lambda camera: camera.set_max_fps(-1),
    lambda camera: camera.set_throughput(65536),
    lambda camera: camera.ap1302_write(0x17000, 1),
    lambda camera: camera.ap1302_write(0x7000, 0x10123),
    lambda camera: camera.ap1302_read(-1),
    lambda camera: camera.sensor_register_write(0x10020, 0x3070, 1),
    lambda camera: camera.sensor_register_read(0x20, 0x13000),
    lambda camera: camera.i2c_read(0x154, 2, 0x100, 4),
    lambda camera: camera.i2c_read(0x54, 258, 0x100, 4),
    lambda camera: camera.i2c_read(0x54, 2, 0x10100, 4),
    lambda camera: camera.i2c_read(0x54, 2, 0x100, 65540),
    lambda camera: camera.i2c_write(0x54, 2, 0x10100, b"\xab\xcd"),
    lambda camera: camera.get_image(timeout=70000),
    lambda camera: camera.borrow_image(hold_timeout=70000),
    lambda camera: camera.set_uvc("brightness", 1 << 64),
])
def test_integers_the_sdk_parameter_cannot_hold_are_refused_before_the_camera(call):
    """An integer is never cut down to the bits of the SDK's narrower parameter (271 is no max FPS
    of 15): the call raises TypeError and the camera keeps what it had."""
    with orvixsdk.Camera(PAXI) as camera:
        def state():
            return camera.max_fps(), camera.throughput(), camera.ap1302_read(0x7000), camera.i2c_read(0x54, 2, 0x100, 4)
        before = state()
        with pytest.raises(TypeError):
            call(camera)
        assert state() == before


def test_an_i2c_write_longer_than_the_sdks_length_is_refused():
    with orvixsdk.Camera(PAXI) as camera:
        with pytest.raises(ValueError):
            camera.i2c_write(0x54, 2, 0x100, bytes(65536))  # dataLen is 16 bits


def test_the_failures_python_users_catch_by_their_builtin_kind(tmp_path):
    for make in (lambda: orvixsdk.Camera(99), lambda: orvixsdk.Camera(serial="NO-SUCH-SERIAL"),
                 lambda: orvixsdk.find_camera("/dev/no-such-camera")):
        with pytest.raises(IndexError) as failure:
            make()
        assert isinstance(failure.value, orvixsdk.CameraNotFoundError)
        assert isinstance(failure.value, orvixsdk.OrvixError) and failure.value.result == -1
    missing = str(tmp_path / "no-such-image.bin")
    for call in (lambda: orvixsdk.bootdata_header_from_file(missing),
                 lambda: orvixsdk.decode_sensor_config(missing, str(tmp_path / "out.json"))):
        with pytest.raises(FileNotFoundError) as failure:
            call()
        assert isinstance(failure.value, orvixsdk.OrvixFileNotFoundError)
        assert failure.value.filename == missing and failure.value.function
    with orvixsdk.Camera(PAXI) as camera, pytest.raises(FileNotFoundError):
        camera.upgrade_sensor_firmware(missing)
    # A file that is there but wrong stays a plain OrvixError.
    (tmp_path / "short.bin").write_bytes(b"\x03")
    with pytest.raises(orvixsdk.OrvixError) as failure:
        orvixsdk.bootdata_header_from_file(str(tmp_path / "short.bin"))
    assert not isinstance(failure.value, FileNotFoundError)
