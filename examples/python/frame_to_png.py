#!/usr/bin/env python3
"""Save one frame of a camera as a PNG picture.

    frame_to_png.py [--camera N] [--frames K] OUTPUT.png

Streams the camera's 640x480 YUY2 format, lets K frames pass (exposure settles) and writes the
last one, converted to RGB.
"""
import argparse

import matplotlib
import numpy as np

import orvixsdk

matplotlib.use("Agg")  # no display needed
import matplotlib.image  # noqa: E402


def yuy2_to_rgb(frame):
    """(height, width, 2) YUY2 to (height, width, 3) RGB, BT.601 limited range."""
    y = frame[:, :, 0].astype(np.float32)
    u = np.repeat(frame[:, 0::2, 1].astype(np.float32), 2, axis=1) - 128
    v = np.repeat(frame[:, 1::2, 1].astype(np.float32), 2, axis=1) - 128
    c = (y - 16) * 1.164
    rgb = np.stack([c + 1.596 * v, c - 0.392 * u - 0.813 * v, c + 2.017 * u], axis=-1)
    return np.clip(rgb, 0, 255).astype(np.uint8)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--camera", type=int, default=0)
    parser.add_argument("--frames", type=int, default=5)
    args = parser.parse_args()

    with orvixsdk.Camera(args.camera) as camera:
        yuy2 = [f for f in camera.formats() if f.format == orvixsdk.ImageFormat.YUY2 and f.width == 640]
        camera.set_format(yuy2[0])
        camera.start_streaming()
        frame = None
        for _ in range(args.frames):
            frame = camera.get_image(timeout=2000, out=frame)  # one buffer, filled again each time
        camera.stop_streaming()
        matplotlib.image.imsave(args.output, yuy2_to_rgb(frame))
        print(f"Wrote {args.output}: {camera.name}, {frame.shape[1]}x{frame.shape[0]}")


if __name__ == "__main__":
    main()
