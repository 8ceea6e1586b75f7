#pragma once

#include <QPoint>

#include <functional>

// What the benchmark's window programs say once their window is first
// exposed and painted, as one line of their standard output:
//
//   shown NS WIDTH HEIGHT DRAG_X DRAG_Y PEAK_RSS_KB
//
// NS the moment of the exposure on the monotonic clock, the window's size,
// where a drag starts in screen coordinates (dragAt, called then), and the
// peak resident memory so far. With quit the program then ends.
void ReportWhenShown(std::function<QPoint()> dragAt, bool quit);
