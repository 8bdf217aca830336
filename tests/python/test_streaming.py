import threading
import time

import numpy as np
import pytest

import orvixsdk
from conftest import PAXI, UVC, streaming

SENTINEL = 0xA5


def test_thirty_frames_are_written_into_the_callers_array_in_place():
    with orvixsdk.Camera(UVC) as camera:
        fmt = streaming(camera)
        out = np.full(fmt.width * fmt.height * 2, SENTINEL, dtype=np.uint8)
        sequences = []
        for _ in range(30):
            frame, metadata = camera.get_image_with_metadata(timeout=2000, out=out)
            # No second copy: the array is the buffer the SDK wrote the frame into.
            assert np.shares_memory(frame, out)
            assert frame.ctypes.data == out.ctypes.data
            assert frame.shape == (fmt.height, fmt.width, 2)
            sequences.append(metadata.sequence)
        camera.stop_streaming()
    assert np.count_nonzero(out != SENTINEL) > out.size // 2
    assert sequences == list(range(sequences[0], sequences[0] + 30))


def test_a_new_array_owns_the_buffer_the_sdk_filled():
    with orvixsdk.Camera(PAXI) as camera:
        streaming(camera)
        frame = camera.get_image()
        assert not frame.flags.owndata
        assert frame.base.flags.owndata and frame.base.ctypes.data == frame.ctypes.data
        camera.stop_streaming()


@pytest.mark.parametrize("fourcc, width, shape", [
    (orvixsdk.ImageFormat.YUY2, 1280, (720, 1280, 2)),
    (orvixsdk.ImageFormat.UYVY, 1920, (1080, 1920, 2)),
    (orvixsdk.ImageFormat.NV12, 1920, (1620, 1920, 1)),
])
def test_uncompressed_frames_are_shaped_height_width_channels(fourcc, width, shape):
    with orvixsdk.Camera(UVC) as camera:
        streaming(camera, fourcc, width)
        assert camera.get_image(timeout=2000).shape == shape
        camera.stop_streaming()


def test_mjpg_frames_are_the_jpeg_bytes():
    with orvixsdk.Camera(UVC) as camera:
        streaming(camera, orvixsdk.ImageFormat.MJPG, 1280)
        frame = camera.get_image(timeout=2000)
        camera.stop_streaming()
    assert frame.ndim == 1
    assert bytes(frame[:2]) == b"\xff\xd8" and bytes(frame[-2:]) == b"\xff\xd9"


def test_a_borrowed_frame_is_the_backends_buffer_while_out():
    with orvixsdk.Camera(UVC) as camera:
        fmt = streaming(camera)
        with camera.borrow_image(timeout=2000, hold_timeout=2000) as lent:
            array = lent.array
            assert array.ctypes.data == lent.address
            assert array.shape == (fmt.height, fmt.width, 2)
            assert not array.flags.writeable
            assert lent.size == array.nbytes and lent.metadata.sequence > 0
        assert not lent.is_out
        with pytest.raises(BufferError):
            lent.array
        # Stopping would free memory the array still shows.
        with pytest.raises(BufferError):
            camera.stop_streaming()
        del array
        camera.stop_streaming()


def test_waits_run_without_the_gil():
    # The stop waits for the lent frame; the main thread must be able to give it back meanwhile.
    with orvixsdk.Camera(UVC) as camera:
        streaming(camera)
        lent = camera.borrow_image(timeout=2000, hold_timeout=5000)
        stopped = []
        stopper = threading.Thread(target=lambda: (camera.stop_streaming(), stopped.append(time.monotonic())))
        start = time.monotonic()
        stopper.start()
        time.sleep(0.2)
        lent.give_back()
        stopper.join(10)
        assert stopped and stopped[0] - start < 2.0


def test_a_frame_kept_past_its_hold_time_is_reported_when_given_back():
    with orvixsdk.Camera(UVC) as camera:
        streaming(camera)
        lent = camera.borrow_image(timeout=2000, hold_timeout=50)
        time.sleep(0.2)
        camera.get_image(timeout=2000)  # the stream goes on, and takes the overdue frame back
        with pytest.raises(orvixsdk.OrvixError) as late:
            lent.give_back()
        assert late.value.function == "OxReturnImage"
        with pytest.raises(BufferError):
            lent.array
        camera.stop_streaming()


def test_unplugged_mid_stream(emulated_cameras):
    with orvixsdk.Camera(UVC) as camera:
        streaming(camera)
        camera.get_image(timeout=2000)
        emulated_cameras.set_unplugged(UVC, True)
        with pytest.raises(orvixsdk.OrvixError) as failure:
            for _ in range(10):
                camera.get_image(timeout=2000)
        assert failure.value.result in (orvixsdk.CaptureResult.FAILED, orvixsdk.CaptureResult.DEVICE_BUSY)
        with pytest.raises(orvixsdk.OrvixError):
            camera.borrow_image(timeout=100)
        with pytest.raises(orvixsdk.OrvixError):
            camera.set_uvc("brightness", 1)


def test_frames_iterates_a_stream_that_ends_with_the_loop():
    with orvixsdk.Camera(UVC) as camera:
        shapes = [frame.shape for frame in camera.frames(count=3)]
        assert len(shapes) == 3 and len(set(shapes)) == 1
        for taken, frame in enumerate(camera.frames()):  # no count: as long as the loop goes on
            if taken == 4:
                break
        camera.start_streaming()  # the loop's end stopped the stream: it starts again
        camera.stop_streaming()


@pytest.mark.parametrize("kind", [orvixsdk.ImageFormat.YUY2, orvixsdk.ImageFormat.NV12, orvixsdk.ImageFormat.MJPG])
def test_frames_convert_to_colour_arrays_in_rgb_and_opencvs_bgr(kind):
    with orvixsdk.Camera(UVC) as camera:
        fmt = next(f for f in camera.formats() if f.format == kind)
        camera.set_format(fmt)
        frame = next(camera.frames(count=1))
    rgb = orvixsdk.convert_frame(frame, fmt)
    bgr = orvixsdk.convert_frame(frame, fmt, orvixsdk.PixelLayout.BGR)
    bgra = orvixsdk.convert_frame(frame, fmt, orvixsdk.PixelLayout.BGRA)
    assert rgb.shape == bgr.shape == (fmt.height, fmt.width, 3) and bgra.shape == (fmt.height, fmt.width, 4)
    assert rgb.dtype == np.uint8
    assert (rgb[..., ::-1] == bgr).all() and (bgra[..., :3] == bgr).all()
    red = rgb[fmt.height * 5 // 8, (2 * 5 + 1) * fmt.width // 16]  # the test pattern's sixth bar
    assert red[0] > 230 and red[1] < 25 and red[2] < 25
    with pytest.raises(orvixsdk.OrvixError):
        orvixsdk.convert_frame(np.zeros(10, dtype=np.uint8), fmt)
