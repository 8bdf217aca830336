import queue
import sys
import threading
import time

import pytest

import orvixsdk
from conftest import PAXS, UVC

ARRIVAL, REMOVAL = orvixsdk.DeviceEventKind.ARRIVAL, orvixsdk.DeviceEventKind.REMOVAL


def identity(index):
    camera = orvixsdk.Camera(index)
    return camera.name, camera.path


def test_unplug_and_replug_reach_a_callback(emulated_cameras):
    name, path = identity(UVC)
    events = queue.Queue()
    threads = set()

    def on_event(event):
        threads.add(threading.get_ident())
        events.put(event)

    orvixsdk.set_device_event_callback(on_event)
    try:
        emulated_cameras.set_unplugged(UVC, True)
        removal = events.get(timeout=2)
        emulated_cameras.set_unplugged(UVC, False)
        arrival = events.get(timeout=2)
    finally:
        orvixsdk.set_device_event_callback(None)
    assert (removal.kind, removal.name, removal.path) == (REMOVAL, name, path)
    assert (arrival.kind, arrival.name, arrival.path) == (ARRIVAL, name, path)
    assert threading.get_ident() not in threads


def test_events_as_an_iterator(emulated_cameras):
    name, _ = identity(PAXS)
    with orvixsdk.DeviceEvents(timeout=1.0) as events:
        emulated_cameras.set_unplugged(PAXS, True)
        first = events.get(timeout=2)
        emulated_cameras.set_unplugged(PAXS, False)
        rest = [(e.kind, e.name) for e in events]  # ends a second after the last event
    assert (first.kind, first.name) == (REMOVAL, name)
    assert rest == [(ARRIVAL, name)]


def test_no_events_once_stopped(emulated_cameras):
    calls = []
    orvixsdk.set_device_event_callback(calls.append)
    orvixsdk.set_device_event_callback(None)
    with orvixsdk.DeviceEvents() as events:
        pass
    emulated_cameras.set_unplugged(UVC, True)
    time.sleep(0.2)
    assert events.get() is None  # closed: at once
    assert calls == []
    with pytest.raises(TypeError):
        orvixsdk.set_device_event_callback(5)


def test_a_failing_callback_does_not_stop_the_events(emulated_cameras):
    got = queue.Queue()

    def failing(event):
        got.put(event)
        raise RuntimeError("callback failed")

    unraisable = []
    hook, sys.unraisablehook = sys.unraisablehook, unraisable.append
    orvixsdk.set_device_event_callback(failing)
    try:
        emulated_cameras.set_unplugged(UVC, True)
        assert got.get(timeout=2).kind == REMOVAL
        emulated_cameras.set_unplugged(UVC, False)
        assert got.get(timeout=2).kind == ARRIVAL
    finally:
        orvixsdk.set_device_event_callback(None)
        sys.unraisablehook = hook
    assert len(unraisable) == 2
