"""OrvixSDK for Python: discover, stream from and control FX3-bridged UVC cameras.

Every call runs without the GIL; a failure raises OrvixError carrying the SDK function's name,
its result and the error lines the SDK logged during the call.
"""
import atexit
import shutil
import tempfile

from ._orvixsdk import *  # noqa: F401,F403
from ._orvixsdk import SDK_VERSION, Camera, _shutdown, set_log_file

__version__ = SDK_VERSION


def _follow_a_private_log():
    # A failure's text is read back from the log file, so the SDK logs into one from the start
    # (besides the console) until the application chooses its own with set_log_file.
    folder = tempfile.mkdtemp(prefix="orvixsdk-python-")
    set_log_file(folder)
    atexit.register(shutil.rmtree, folder, ignore_errors=True)



def _frames(self, count=None, timeout=1000):
    """Stream and yield each frame as get_image gives it (a new array each), `count` of them or
    until the loop ends; `timeout` is the wait for each frame in milliseconds. The stream starts
    here and stops when the loop ends, however it ends."""
    self.start_streaming()
    try:
        taken = 0
        while count is None or taken < count:
            yield self.get_image(timeout=timeout)
            taken += 1
    finally:
        self.stop_streaming()


Camera.frames = _frames

_follow_a_private_log()
# Stops the device watch while the interpreter can still take its calls.
atexit.register(_shutdown)
