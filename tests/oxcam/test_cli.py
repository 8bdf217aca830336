"""oxcam's face to a user: where it runs from, its exit statuses, JSON, --serial, capture, tables."""
import json
import re
from pathlib import Path

import pytest


def test_the_build_tree_finds_its_configuration_from_any_folder(oxcam):
    cameras = oxcam.json("list")
    assert [c["family"] for c in cameras] == ["PAXI", "PAXS", "UVC"]
    assert oxcam.run("isp", "0", "get", "flip").returncode == 0


def test_version(oxcam):
    done = oxcam.run("--version")
    assert done.returncode == 0
    assert re.fullmatch(r"oxcam \d+\.\d+\.\d+\n", done.stdout)


@pytest.mark.parametrize("args, status, message", [
    (["lsit"], 2, "unknown command 'lsit' (did you mean 'list'?)"),
    (["formtas", "0"], 2, "unknown command 'formtas' (did you mean 'formats'?)"),
    (["frobnicate"], 2, "unknown command 'frobnicate' (see 'oxcam --help')"),
    ([], 2, "A subcommand is required"),
    (["uvc", "2", "get", "nosuch"], 2, "unknown property 'nosuch'"),
    (["uvc", "2", "set", "brightness"], 2, "set needs a VALUE or --auto"),
    (["uvc", "2", "get"], 2, "get needs a PROP"),
    (["uvc", "2", "frob", "brightness"], 2, "action"),
    (["capture", "0", "--count", "0", "-o", "x.raw"], 2, "count"),
    (["capture", "0", "--format", "99", "-o", "x.raw"], 2, "no format 99"),
    (["list", "--serial", "X"], 2, "--serial chooses a camera, and this command takes none"),
    (["info", "9"], 1, "no camera at index 9"),
    (["--serial", "NOSUCH", "info"], 1, "no camera with the serial number or path 'NOSUCH'"),
    (["isp", "2", "get", "flip"], 1, "camera 2 has no ISP controls"),
    (["--help"], 0, ""),
    (["uvc", "--help"], 0, ""),
])
def test_exit_status_and_message(oxcam, args, status, message):
    done = oxcam.run(*args)
    assert done.returncode == status, (done.stdout, done.stderr)
    assert message in done.stderr + done.stdout


def test_shell_lines_answer_like_command_lines(oxcam):
    done = oxcam.run("shell", stdin="uvc 2 get brightness\nlsit\nlist\n")
    assert done.returncode == 2
    assert "unknown command 'lsit' (did you mean 'list'?)" in done.stderr
    assert "$ oxcam list" not in done.stdout  # the run ended at the failing line


@pytest.mark.parametrize("args", [
    ["list"], ["info", "0"], ["formats", "1"], ["uvc", "2", "list"], ["isp", "0", "list"],
    ["uvc", "2", "range", "brightness"], ["sensor-fw", "0", "check"], ["header", "0"],
])
def test_json_output_is_one_document(oxcam, args):
    oxcam.json(*args)


def test_json_stays_valid_when_the_fx3_download_finds_no_boot_loader(oxcam, tmp_path):
    # A well-formed boot image (one word at 0x40000000, entry there, checksum): the search runs.
    word = (0x12345678).to_bytes(4, "little")
    image = b"CY\x1c\xb0" + (1).to_bytes(4, "little") + (0x40000000).to_bytes(4, "little") + word
    image += (0).to_bytes(4, "little") + (0x40000000).to_bytes(4, "little") + word
    (tmp_path / "tiny.img").write_bytes(image)
    done = oxcam.run("--json", "fx3", "download", "--target", "ram", "tiny.img", timeout=120)
    assert done.returncode == 1
    assert done.stdout == ""  # nothing of the library's device search
    assert "FX3 download to ram failed" in done.stderr


def test_serial_number_or_path_chooses_the_camera(oxcam):
    cameras = oxcam.json("list")
    paxs = cameras[1]
    assert paxs["serial"] and paxs["serial"].endswith(paxs["serialSuffix"])
    for key in ("serial", "path"):
        info = oxcam.json("info", "--serial", paxs[key])
        assert info["name"] == paxs["name"]
    # The index goes where the command takes it, before the command's own words.
    done = oxcam.run("uvc", "--serial", cameras[2]["serial"] or cameras[2]["path"], "get", "brightness")
    assert done.returncode == 0, done.stderr
    assert oxcam.run(f"--serial={paxs['serial']}", "sensor-fw", "check").stdout.startswith("Product:    PAXS")
    listing = oxcam.run("list").stdout
    assert paxs["serial"] in listing and paxs["path"] in listing and "--serial" in listing


def test_capture_keeps_every_frame(oxcam, tmp_path):
    numbered = oxcam.json("capture", "2", "--count", "3", "-o", "frame.png")
    assert numbered["files"] == ["frame-0001.png", "frame-0002.png", "frame-0003.png"]
    for name in numbered["files"]:
        assert (tmp_path / name).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert not (tmp_path / "frame.png").exists()

    stream = oxcam.json("capture", "2", "--count", "4", "-o", "four.raw")
    assert stream["format"] in ("YUY2", "UYVY")
    frame_bytes = stream["width"] * stream["height"] * 2
    assert (tmp_path / "four.raw").stat().st_size == 4 * frame_bytes == stream["bytes"]

    single = oxcam.json("capture", "2", "--skip", "2", "-o", "one.png")
    assert single["file"] == "one.png" and (tmp_path / "one.png").exists()


def test_capture_shows_the_rate_while_it_streams(oxcam):
    done = oxcam.run("capture", "2", "--count", "45", "--stats", "-o", "long.raw")
    assert done.returncode == 0, done.stderr
    assert re.search(r"capture: \d+/45 frames, [\d.]+ fps, \d+ dropped", done.stderr)
    assert re.search(r"45 frames at [\d.]+ fps", done.stdout)


def test_uvc_list_is_one_table_of_ranges_defaults_and_auto_flags(oxcam):
    rows = {row["property"]: row for row in oxcam.json("uvc", "2", "list")}
    assert len(rows) == 17
    brightness = rows["brightness"]
    assert brightness["min"] < brightness["default"] <= brightness["max"]
    assert rows["color-enable"]["value"] is None and rows["color-enable"]["min"] is None  # not offered
    text = oxcam.run("uvc", "2", "list").stdout
    assert text.splitlines()[0].split() == ["property", "value", "flag", "min", "max", "step", "default"]
    assert re.search(r"^exposure +-?\d+ +(auto|manual) ", text, re.M)


def test_formats_list_every_frame_interval_of_the_camera(oxcam, tmp_path):
    # The sample description's webcam offers 640x480 YUY2 at 30 and at 15 frames per second.
    oxcam.env["ORVIXSDK_CAMEMU"] = str(Path(__file__).parents[2] / "examples" / "camemu" / "cameras.yaml")
    webcam = next(c["index"] for c in oxcam.json("list") if c["name"] == "Desk Webcam")
    formats = oxcam.json("formats", str(webcam))
    vga = [(f["fps"], f["interval"]) for f in formats if (f["format"], f["width"], f["height"]) == ("YUY2", 640, 480)]
    assert vga == [(30, pytest.approx(1 / 30)), (15, pytest.approx(1 / 15))]
    text = oxcam.run("formats", str(webcam)).stdout
    assert re.search(r"YUY2 +640x480 +15 fps  interval 0\.067 s", text)
