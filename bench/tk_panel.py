#!/usr/bin/env python3
"""tk_panel.py LINE: the yardstick of a drag, a minimal servo panel in tk and
pyserial. Eight sliders; a nine-byte frame, a zero and the eight values,
written to LINE every 20 ms. Says when it is first shown as the benchmark's
own window programs do: "shown NS WIDTH HEIGHT DRAG_X DRAG_Y PEAK_RSS_KB",
the drag starting on the first slider's thumb."""

import resource
import sys
import time
import tkinter as tk

import serial

PERIOD = 0.020


def main():
    line = serial.Serial(sys.argv[1], 115200)
    root = tk.Tk()
    root.title("tk panel")
    values = [tk.IntVar(value=128) for _ in range(8)]
    scales = []
    for n, value in enumerate(values):
        scale = tk.Scale(root, from_=255, to=1, orient=tk.VERTICAL, length=300, variable=value)
        scale.grid(row=0, column=n)
        scales.append(scale)

    # On the 20 ms grid, as the panel keeps it, not 20 ms after each write.
    start = time.monotonic()
    ticks = 0

    def send():
        nonlocal ticks
        line.write(bytes([0] + [value.get() for value in values]))
        ticks += 1
        root.after(max(0, round((start + ticks * PERIOD - time.monotonic()) * 1000)), send)

    def shown(_event):
        root.unbind("<Map>")
        root.update_idletasks()
        x, y = scales[0].coords()
        print("shown", time.monotonic_ns(), root.winfo_width(), root.winfo_height(),
              scales[0].winfo_rootx() + x, scales[0].winfo_rooty() + y,
              resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, flush=True)

    root.bind("<Map>", shown)
    root.after(0, send)
    root.mainloop()


if __name__ == "__main__":
    main()
