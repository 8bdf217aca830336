"""Every test starts with a fresh set of emulated cameras: PAXI, PAXS and a plain UVC camera."""
import pytest

import _camemu_probe
import orvixsdk

PAXI, PAXS, UVC = 0, 1, 2


@pytest.fixture(autouse=True)
def emulated_cameras():
    _camemu_probe.load("paxi,paxs,uvc")
    yield _camemu_probe
    _camemu_probe.clear()


def streaming(camera, fourcc=orvixsdk.ImageFormat.YUY2, width=640):
    """Selects the camera's first format of that kind and width and starts streaming it."""
    chosen = next(f for f in camera.formats() if f.format == fourcc and f.width == width)
    camera.set_format(chosen)
    camera.start_streaming()
    return chosen

