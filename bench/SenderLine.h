#pragma once

#include "core/ControllerFrame.h"

// What the benchmark's own bare senders share: the line, the grid and the
// frame, as the panel has them.

// Opens a line by its path, raw at the line's baud; -1 on failure.
int OpenSenderLine(const char* path);

// A timerfd on the transmit interval's grid of the monotonic clock, armed;
// -1 on failure.
int OpenGridTimer(int flags);

// The frame the panel sends after start-up: all servos centred, all outputs off.
quintrel::ControllerFrame StartupFrame();

// Ends this process when the benchmark that started it goes away.
void DieWithParent();
