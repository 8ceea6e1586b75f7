#pragma once

#include "LineAnalysis.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

// Window programs started as a user starts them, each in a process of its
// own on a display of the caller's choosing (the environment given), and
// watched from outside: start-up and memory beside an empty window, and a
// drag made with the display's own input.

using Environment = std::map<std::string, std::string>;

struct WindowStart {
  double ms = 0;  // exec to the window first exposed
  long peakRssKb = 0;
};

struct StartupPair {
  WindowStart panel;
  WindowStart empty;  // the empty window of the panel's size, started right after it
};

// The panel program (--report --once, its own port listing) and then the
// empty window, each started and ended once.
StartupPair MeasureStartup(const std::string& panelProgram, const std::string& emptyWindowProgram,
                           const Environment& environment);

struct DragRun {
  double idleCpuMsPerSecond = 0;  // connected, sending, nobody touching it
  double dragCpuMsPerSecond = 0;
  long moves = 0;
  long framesChanged = 0;  // frames of the drag that differ from the frame before
  Cadence cadence;         // of the line during the drag
  double aboveIdle() const { return dragCpuMsPerSecond - idleCpuMsPerSecond; }
};

// program (its arguments ending in the line's path, added here) on a
// pseudo-terminal, idle for span and then dragged on X display for span.
// A program that does not end by itself when the bench goes is ended with
// it (ownEnd false).
DragRun MeasureDrag(const std::vector<std::string>& program, const Environment& environment, const std::string& display,
                    std::chrono::seconds span, bool ownEnd = true);
