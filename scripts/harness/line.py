"""The board's end of a serial line: the master of a pseudo-terminal."""

import os
import select
import time
import tty


class Line:
    """Read as bytes arrive and stamped with their arrival time; the panel
    opens slave_path as its port."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.slave_path = os.ttyname(self.slave)
        os.set_blocking(self.master, False)

    def read_for(self, seconds):
        """(time, bytes) for every read within the next seconds."""
        chunks = []
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return chunks
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    data = os.read(self.master, 4096)
                except BlockingIOError:
                    continue
                chunks.append((time.monotonic(), data))

    def hang_up(self):
        os.close(self.master)
        self.master = -1

    def close(self):
        if self.master >= 0:
            os.close(self.master)
        os.close(self.slave)
