"""The examples run as a user runs them, and their pictures are looked at."""
import os
import re
import subprocess
import sys
from pathlib import Path

import matplotlib.image
import numpy as np
import pytest

EXAMPLES = Path(os.environ["ORVIXSDK_SOURCE_DIR"]) / "examples" / "python"


@pytest.fixture(autouse=True)
def emulated_cameras():
    """Each example runs in a process of its own, with its own emulated cameras."""
    yield


def run(example, *args):
    result = subprocess.run([sys.executable, str(EXAMPLES / example), *map(str, args)],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return result.stdout


def test_frame_to_png_writes_the_test_pattern(tmp_path):
    output = tmp_path / "frame.png"
    run("frame_to_png.py", output)
    picture = matplotlib.image.imread(str(output))[:, :, :3]
    assert picture.shape == (480, 640, 3)
    # The colour bars: white, yellow, cyan, ... across the top half.
    white, yellow, blue = picture[100, 40], picture[100, 120], picture[100, 520]
    assert white.min() > 0.9
    assert yellow[0] > 0.9 and yellow[1] > 0.9 and yellow[2] < 0.1
    assert blue[2] > 0.9 and blue[:2].max() < 0.1


def test_exposure_sweep_plot_rises_with_exposure(tmp_path):
    output = tmp_path / "sweep.png"
    printed = run("exposure_sweep.py", output)
    means = [float(m.group(1)) for m in re.finditer(r"^ *\d+ us +([\d.]+)$", printed, re.MULTILINE)]
    assert len(means) == 8 and means == sorted(means) and means[-1] > means[0] + 30

    picture = matplotlib.image.imread(str(output))[:, :, :3]
    red = (picture[:, :, 0] > 0.8) & (picture[:, :, 1] < 0.3) & (picture[:, :, 2] < 0.3)
    columns = np.flatnonzero(red.any(axis=0))
    assert columns.size > 100, "no plotted line"
    # The line's height in eight slices from left to right: each higher (a smaller row) than the last.
    heights = [np.mean(np.nonzero(red[:, part])[0]) for part in np.array_split(columns, 8)]
    assert all(later < earlier for earlier, later in zip(heights, heights[1:])), heights
