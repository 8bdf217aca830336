"""Runs the build tree's oxcam as a user would: from a folder of its own, with the emulated cameras."""
import json
import os
import subprocess

import pytest

OXCAM = os.environ["OXCAM"]


class Oxcam:
    def __init__(self, folder):
        self.folder = folder
        self.env = {k: v for k, v in os.environ.items() if k != "ORVIXSDK_CONFIG_PATH"}
        self.env["ORVIXSDK_CAMEMU"] = "paxi,paxs,uvc"

    def run(self, *args, stdin=None, timeout=60):
        return subprocess.run([OXCAM, *args], cwd=self.folder, env=self.env, input=stdin,
                              capture_output=True, text=True, timeout=timeout)

    def json(self, *args):
        done = self.run("--json", *args)
        assert done.returncode == 0, done.stderr
        return json.loads(done.stdout)  # the whole of standard output is the document


@pytest.fixture
def oxcam(tmp_path):
    return Oxcam(tmp_path)
