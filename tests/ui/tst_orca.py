"""What the Orca screen reader says while a user drives the panel from the
keyboard. Usage: tst_orca.py PANEL (the orca_panel program)."""
import sys

from orca_session import Failure, Session

PANEL = sys.argv[1]
NO_DEVICE = "No serial device stands behind COM%d."


def sliders_and_outputs(s):
    s.key("Tab", ["Servo 1 slider 1504", "microseconds", "C centres Servo 1"], absent=["1504 slider"])
    for n in range(2, 9):
        s.key("Tab", ["Servo %d slider 1504" % n, "microseconds"])
    # On servo 8: each step of the slider, as its readout shows it.
    for key, width in [("Up", "1514"), ("c", "1504"), ("Prior", "1553"), ("Down", "1543"), ("Next", "1494"),
                       ("Home", "996"), ("End", "2002"), ("c", "1504")]:
        s.key(key, [width])
    s.key("Tab", ["Output 1", "not checked"])
    s.key("space", ["checked"], absent=["not checked"])
    s.key("space", ["not checked"])


def in_order(heard, first, then):
    if heard.find(first) > heard.find(then):
        raise Failure("Orca said %r after %r: %r" % (first, then, heard))


# Servo 1 steps 154, 159, 164: 1504, 1553 and 1602 microseconds.
def store_recall_and_reset(s):
    s.key("Tab", ["Servo 1 slider 1504"])
    s.key("Prior", ["1553"])
    s.key("shift+Tab shift+Tab shift+Tab", ["Store push button"])
    s.key("space", ["Stored"])
    s.key("Tab Tab Tab", ["Servo 1 slider 1553"])
    s.key("Prior", ["1602"])
    s.key(" ".join(["Tab"] * 8), ["Output 1"])
    s.key("space", ["checked"], absent=["not checked"])
    s.key(" ".join(["Tab"] * 9), ["Recall push button"])
    s.key("space", ["Recalled: Servo 1 1553, Output 1 off"])
    s.key("space", ["Recalled: nothing changed"])
    s.key("Tab", ["Reset All push button"])
    s.key("space", ["Reset: all servos 1504, all outputs off"])
    # Moving on at once: the news comes at the press, not after the move.
    s.key("shift+Tab", ["Recall push button"])
    in_order(s.key("space Tab", ["Recalled: Servo 1 1553", "Reset All push button"]), "Recalled", "Reset All")


# A number alone is a value Orca said on its own; news comes with its words.
def values(phrases):
    return [p.rstrip(".") for p in phrases.split(" | ") if p.rstrip(".").isdigit()]


# Held from the centre, 154, the key repeats until it reaches an end and on
# past it: 205 is 2002 microseconds, 102 is 996. Orca hears the first step,
# 155 (1514) or 153 (1494), at once, then the end once the key is let go.
def held_keys_and_the_ends(s):
    s.key("Tab", ["Servo 1 slider"])
    s.key("c", ["1504"])
    for key, first, end, news in [("Up", "1514", "2002", "2002, maximum"), ("Down", "1992", "996", "996, minimum")]:
        since = s.mark()
        # Orca's log names the readout each time it changes, spoken or not.
        s.hold(key, "[label |  %s]" % end)
        heard = s.wait_for([end], since)
        print("held %-23s %s" % (key, heard), flush=True)
        if values(heard) != [first, end]:
            raise Failure("held %s: Orca said the values %r, not %r: %r" % (key, values(heard), [first, end], heard))
        s.key(key, [news])
    s.key("c", ["1504"], absent=["maximum", "minimum"])


def port_menu_and_connection(s, com1):
    s.key("alt+p", ["COM1 checked", com1])
    for n in (2, 3, 4):
        s.key("Down", ["COM%d grayed" % n, NO_DEVICE % n])
    s.key("Down", ["Connect"])
    s.key("Return", ["Connected to COM1, " + com1])
    s.activate("Quintrel [Connected]")
    s.key("alt+p", ["COM1 checked grayed", "disconnect to choose a port"])
    s.key("d", ["Disconnected"])
    s.activate("Quintrel ")
    s.key("alt+p c", ["Connected to COM1, " + com1])
    since = s.mark()
    s.tell_panel("hang up")
    lost = ["Disconnected", "Error: Connection lost.", "Input/output error.",
            "Check the cable and the adapter, then choose Connect again.", "OK push button"]
    print("hang up                      %s" % s.wait_for(lost, since), flush=True)
    s.key("Return", ["Output 1"])
    s.key("alt+p c", ["Error: Could not connect.", "COM1, " + com1, "could not be opened.", "OK push button"])
    s.key("Return", ["Output 1"])


def no_port_at_all(s):
    s.key("alt+p", ["COM1 grayed", NO_DEVICE % 1])
    for n in (2, 3, 4):
        s.key("Down", ["COM%d grayed" % n, NO_DEVICE % n])
    s.key("Down", ["Connect"])
    s.key("Escape Escape", ["Reset All"])


# The Motion menu from the keyboard: the speed limits are radio items, Off
# checked; parking says what it did once it has disconnected.
def motion_menu_and_park(s):
    s.key("alt+m", ["Speed Limit"])
    s.key("l", ["Off", "checked"])
    s.key("Down", ["2000 µs/s"], absent=["checked"])
    s.key("Down Down Down", ["250 µs/s"])
    s.key("Return", ["Reset All"])
    s.key("alt+m Down", ["Park and Disconnect grayed"])
    s.key("Up l", ["Off"], absent=["checked"])
    s.key("Down Down Down Down", ["250 µs/s checked"])
    s.key("Return", ["Reset All"])
    s.key("alt+p c", ["Connected to COM1"])
    s.activate("Quintrel [Connected]")
    s.key("alt+m p", ["Parked, disconnected"])


# Orca's review of the board, line by line from the top: every bar and every lamp.
REVIEW = "KP_Up KP_Prior KP_Prior KP_Prior KP_Prior"


def the_board(s):
    # The demo starts with the panel's window active: Tab goes to the sliders.
    s.key("Tab", ["Servo 1 slider 1504"])
    s.key("shift+Tab", ["Reset All push button"])
    since = s.mark()
    s.activate("Virtual board")
    print("activate board               %s" % s.wait_for(["Virtual board frame"], since), flush=True)
    s.key(REVIEW, ["Servo %d pulse width no signal" % n for n in range(1, 9)] +
          ["Output %d off" % n for n in range(1, 9)], absent=["996"])
    since = s.mark()
    s.activate("Quintrel ")
    s.wait_for(["Reset All push button"], since)
    s.key("Tab", ["Servo 1 slider 1504"])
    s.key("Up", ["1514"])
    s.key("alt+p c", ["Connected to COM1"])
    s.key("shift+Tab shift+Tab shift+Tab shift+Tab", ["Output 8"])
    s.key("space", ["checked"], absent=["not checked"])
    # Orca's review reads the window Orca has taken for active, which may
    # come after the window manager's switch on a busy machine.
    since = s.mark()
    s.activate("Virtual board")
    s.wait_for(["Virtual board frame"], since)
    s.key(REVIEW, ["Servo 1 pulse width 1514 microseconds"] +
          ["Servo %d pulse width 1504 microseconds" % n for n in range(2, 9)] +
          ["Output %d off" % n for n in range(1, 8)] + ["Output 8 on"])


def run(panel_args, scenario, *args):
    s = Session(PANEL, panel_args)
    try:
        s.wait_for("Reset All push button", since=0)
        if "--board" not in panel_args:
            s.activate("Quintrel ")
        result = scenario(s, *args)
        s.end_panel()
        return result
    finally:
        s.close()


def main():
    failed = 0
    for name, panel_args, steps in [
        ("sliders, outputs, port menu and connection", [], lambda s: (sliders_and_outputs(s),
                                                                       port_menu_and_connection(s, "/dev/pts/"))),
        ("store, recall and reset all; held keys", [], lambda s: (store_recall_and_reset(s),
                                                                  held_keys_and_the_ends(s))),
        ("motion menu and park", [], motion_menu_and_park),
        ("no port can be opened", ["--no-ports"], no_port_at_all),
        ("the virtual board", ["--board"], the_board),
    ]:
        print("== " + name, flush=True)
        try:
            run(panel_args, steps)
        except Failure as failure:
            print("FAIL: %s" % failure, flush=True)
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
