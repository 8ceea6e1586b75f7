"""What every scripted check shares: a failure that says what was wrong, and
waiting for a condition with a bound that only tells a hang from a slow
machine."""

import time


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(predicate, timeout, what):
    """predicate's first true value, asked every 50 ms for timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure(f"timed out after {timeout} s waiting for {what}")
