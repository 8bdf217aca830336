"""A sensor firmware upgrade through oxcam: the settle time after the last byte, and Ctrl-C."""
import re
import signal
import struct
import subprocess

from conftest import OXCAM


def paxi_image(path):
    """A bootdata image for sensor firmware 25.01.02.03: version-3 header, 4 KiB of content."""
    header = struct.pack("<BHH16s64s16sHBBHHBBBBBBHIHH", 3, 0x80, 0x0F56, bytes(16), b"PAXI-AR0822", bytes(16), 0,
                         25, 1, 2, 3, 25, 12, 15, 8, 0, 0, 0, 4096, 0, 0)
    path.write_bytes(header + bytes(0x80 - len(header)) + b"O" * 4096)
    return path


def test_the_settle_time_after_the_last_percent_is_shown_as_such(oxcam, tmp_path):
    done = oxcam.run("sensor-fw", "0", "upgrade", str(paxi_image(tmp_path / "bootdata.bin")), timeout=120)
    assert done.returncode == 0, done.stderr
    assert "Upgrading sensor firmware: 100%, written; the camera settles\n" in done.stderr
    # The camera's own settle time is about a second; a loaded machine adds to it.
    assert re.search(r"Upgrading sensor firmware: the camera settled in \d+\.\d s after the last byte\n", done.stderr)
    assert "Sensor firmware version: 25.01.02.03" in done.stdout


def test_ctrl_c_lets_the_write_finish_and_says_what_state_the_camera_is_in(oxcam, tmp_path):
    image = paxi_image(tmp_path / "bootdata.bin")
    process = subprocess.Popen([OXCAM, "sensor-fw", "0", "upgrade", str(image)], cwd=tmp_path, env=oxcam.env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seen = []
    for line in process.stderr:  # interrupted once the write is under way
        seen.append(line)
        if line.startswith("Upgrading sensor firmware: 9%"):
            process.send_signal(signal.SIGINT)
    results = process.stdout.read()
    process.wait(timeout=120)
    text = "".join(seen)
    assert process.returncode == 130
    assert "the firmware write goes on to its end" in text
    assert "Upgrading sensor firmware: 100%" in text
    assert "interrupted after the upgrade ended: the camera has the new firmware" in text
    assert "Sensor firmware version: 25.01.02.03" in results  # the write ran to its end


def test_a_second_ctrl_c_stops_and_says_how_to_recover(oxcam, tmp_path):
    image = paxi_image(tmp_path / "bootdata.bin")
    process = subprocess.Popen([OXCAM, "sensor-fw", "0", "upgrade", str(image)], cwd=tmp_path, env=oxcam.env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seen = []
    for line in process.stderr:
        seen.append(line)
        if line.startswith("Upgrading sensor firmware: 9%"):
            process.send_signal(signal.SIGINT)
        if "Ctrl-C again stops at once" in line:
            process.send_signal(signal.SIGINT)
    process.wait(timeout=60)
    text = "".join(seen)
    assert process.returncode == 130
    assert "the firmware write goes on to its end" in text
    assert "stopped in the middle of the write: the camera's firmware is incomplete." in text
    assert f"run 'oxcam sensor-fw 0 upgrade {image}' again to recover it." in text
