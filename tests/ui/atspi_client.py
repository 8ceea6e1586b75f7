"""A screen reader's view of the panel, through the real accessibility bus:
finds "Servo 1" and reads its value, sets "Servo 2" to a width between
two positions, then presses "Output 1"."""
import sys
import time

import pyatspi

APP = sys.argv[1]


def find_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP:
            return app
    return None


def find(node, role, name):
    if node is None:
        return None
    if node.getRoleName() == role and node.name == name:
        return node
    for child in node:
        found = find(child, role, name)
        if found is not None:
            return found
    return None


deadline = time.time() + 30
app = None
slider = None
while time.time() < deadline and slider is None:
    app = find_app()
    slider = find(app, "slider", "Servo 1")
    if slider is None:
        time.sleep(0.2)
if slider is None:
    print("no slider named Servo 1 on the bus")
    sys.exit(1)
print("slider Servo 1 value %d" % round(slider.queryValue().currentValue), flush=True)

# A width between two positions, as a screen reader's user types it in.
servo2 = find(app, "slider", "Servo 2")
if servo2 is None:
    print("no slider named Servo 2 on the bus")
    sys.exit(1)
value = servo2.queryValue()
value.currentValue = 1500
print("slider Servo 2 set to 1500 reads %d" % round(value.currentValue), flush=True)

output = None
for role in ("toggle button", "check box", "push button"):
    output = output or find(app, role, "Output 1")
if output is None:
    print("no Output 1 on the bus")
    sys.exit(1)
action = output.queryAction()
names = [action.getName(i) for i in range(action.nActions)]
for wanted in ("Toggle", "Press", "press", "toggle"):
    if wanted in names:
        action.doAction(names.index(wanted))
        print("%s %s by %s" % (output.getRoleName(), output.name, wanted), flush=True)
        break
else:
    print("Output 1 offers no press or toggle action: %s" % names)
    sys.exit(1)

# Then listen, as a screen reader does, while the panel connects.
from gi.repository import GLib  # noqa: E402

heard = []


def on_event(event):
    if event.source is not None and "[Connected]" in (event.source.name or ""):
        heard.append("%s %s" % (event.type, event.source.name))
        pyatspi.Registry.stop()


pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")
GLib.timeout_add(200, lambda: print("listening", flush=True) and False)
GLib.timeout_add_seconds(20, lambda: pyatspi.Registry.stop() or False)
pyatspi.Registry.start()
if not heard:
    print("nothing was said about connecting")
    sys.exit(1)
print("heard " + heard[0], flush=True)
