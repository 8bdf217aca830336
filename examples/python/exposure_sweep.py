#!/usr/bin/env python3
"""Sweep a PAXI camera's exposure time and plot the mean brightness of its picture.

    exposure_sweep.py [--camera N] OUTPUT.png
"""
import argparse

import matplotlib
import numpy as np

import orvixsdk

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402

MANUAL_EXPOSURE = 0
EXPOSURES_US = [2000, 4000, 7000, 10000, 15000, 20000, 25000, 30000]
SETTLE_FRAMES = 3  # frames already on their way when the exposure changes


def sweep(camera):
    """[(exposure in µs, mean luma)] over EXPOSURES_US."""
    camera.set_isp("exposure_mode", MANUAL_EXPOSURE)
    frame = None
    points = []
    for exposure in EXPOSURES_US:
        camera.set_isp("exposure_time", exposure)
        for _ in range(SETTLE_FRAMES):
            frame = camera.get_image(timeout=2000, out=frame)
        points.append((exposure, float(np.mean(frame[:, :, 0]))))
    return points


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--camera", type=int, default=0)
    args = parser.parse_args()

    with orvixsdk.Camera(args.camera) as camera:
        yuy2 = [f for f in camera.formats() if f.format == orvixsdk.ImageFormat.YUY2 and f.width == 640]
        camera.set_format(yuy2[0])
        camera.start_streaming()
        points = sweep(camera)
        camera.stop_streaming()
        camera.set_isp("exposure_mode", camera.isp_range("exposure_mode")["default"])  # automatic again
        name = camera.name

    exposures, means = zip(*points)
    figure, axes = plt.subplots(figsize=(6, 4))
    axes.plot([e / 1000 for e in exposures], means, color="red", marker="o")
    axes.set_xlabel("exposure time (ms)")
    axes.set_ylabel("mean brightness (Y)")
    axes.set_title(f"{name}: exposure sweep")
    axes.grid(True)
    figure.savefig(args.output, dpi=100)
    for exposure, mean in points:
        print(f"{exposure:6d} us  {mean:6.1f}")
    print(f"Wrote {args.output}")


if __name__ == "__main__":
    main()
