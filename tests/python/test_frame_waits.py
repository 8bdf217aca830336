"""Frame waits as Python threads and signals see them: no deadlock between threads' first frames,
Ctrl-C seen while a wait runs, and a wait that still lasts as long as it was asked to."""
import subprocess
import sys
import textwrap
import time

import pytest

import orvixsdk
from conftest import UVC, streaming


def run_fresh(script, timeout=60):
    """Runs `script` in a new interpreter (numpy not yet imported, nothing initialised) and gives
    its standard output; a hang fails the test instead of stopping the suite."""
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True, text=True,
                          timeout=timeout)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_two_threads_first_frames_at_once_both_arrive():
    out = run_fresh(f"""
        import sys, threading
        sys.setswitchinterval(1e-6)  # hand the GIL over as often as the interpreter can
        import orvixsdk
        camera = orvixsdk.Camera({UVC})
        camera.open()
        camera.start_streaming()
        start = threading.Barrier(4)
        shapes = []
        def first_frame():
            start.wait()
            shapes.append(camera.get_image(timeout=2000).shape)
        threads = [threading.Thread(target=first_frame) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        camera.stop_streaming()
        camera.close()
        print(len(shapes))
    """)
    assert out.split()[-1] == "4"


@pytest.mark.parametrize("call", [
    "camera.get_image(timeout=4000)",
    "camera.get_image_with_metadata(timeout=4000)",
    "camera.borrow_image(timeout=4000)",
])
def test_ctrl_c_interrupts_a_frame_wait_while_it_runs(call):
    # Not streaming: no frame can come, the SDK waits the whole time-out.
    out = run_fresh(f"""
        import os, signal, threading, time
        import orvixsdk
        with orvixsdk.Camera({UVC}) as camera:
            threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
            start = time.monotonic()
            try:
                {call}
                print("no interrupt")
            except KeyboardInterrupt:
                print(time.monotonic() - start)
    """)
    assert float(out.split()[-1]) < 2.0  # the whole wait would be 4 s


def test_a_wait_without_frames_lasts_its_time_out_and_a_stream_still_delivers():
    with orvixsdk.Camera(UVC) as camera:
        start = time.monotonic()
        with pytest.raises(orvixsdk.OrvixError) as failure:
            camera.get_image(timeout=700)
        assert 0.7 <= time.monotonic() - start < 3.0
        assert failure.value.result == orvixsdk.CaptureResult.NO_FRAME
        streaming(camera)
        assert camera.get_image(timeout=4000).size > 0
        camera.stop_streaming()
