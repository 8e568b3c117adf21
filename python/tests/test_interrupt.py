"""Long work stops on a signal whose handler raises: Ctrl-C (simulated from
a timer thread by _thread.interrupt_main) ends it with KeyboardInterrupt,
promptly, and the module works on afterwards."""

import _thread
import signal
import threading
import time

import numpy as np
import pytest

import quorvan


@pytest.fixture(autouse=True)
def ctrl_c_raises():
    # A process started in the background (as CI may start this one) inherits
    # SIGINT ignored, and Python then leaves it ignored, so interrupt_main()
    # would do nothing. An interactive session has this handler.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


def interrupted_after(seconds, work):
    timer = threading.Timer(seconds, _thread.interrupt_main)
    started = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            work()
    finally:
        timer.cancel()
    return time.monotonic() - started


@pytest.mark.parametrize("test, design", [("anova", dict(groups=3, delta=0.1)), ("ttest", dict(d=0.1))])
def test_a_long_table_stops(test, design):
    # Two thousand million rows: hours, unless stopped.
    elapsed = interrupted_after(0.3, lambda: quorvan.table(test, sizes=(2, 2**31 - 1), **design))
    assert elapsed < 5
    assert quorvan.table(test, sizes=(10, 12), **design).ending == "complete"


def test_powers_at_many_sizes_stop():
    sizes = np.arange(2, 20_000_002)
    elapsed = interrupted_after(0.3, lambda: quorvan.power("anova", n=sizes, groups=3, delta=0.1))
    assert elapsed < 5


def test_curves_against_the_effect_stop():
    # 201 powers at each of 100 000 sizes: minutes, unless stopped.
    sizes = list(range(2, 100_002))
    elapsed = interrupted_after(0.5, lambda: quorvan.plot("ttest", against="effect", effect_range=(0.1, 1), n=sizes))
    assert elapsed < 5
    assert "<svg" in quorvan.plot("ttest", against="effect", effect_range=(0.1, 1), n=10).svg


def test_a_long_detectable_effect_stops():
    # Fisher's exact power at 10 000 per group, some 120 times: 13 s, unless stopped.
    elapsed = interrupted_after(
        0.3, lambda: quorvan.detectable_effect("fisher", n=10_000, power=0.8, p1=0.3))
    assert elapsed < 5
    assert quorvan.detectable_effect("ttest", n=20, power=0.8)["d"] > 0
