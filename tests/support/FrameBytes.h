#pragma once

#include "core/ControllerFrame.h"

#include <QByteArray>

// A frame as the bytes a reader of the line gets.
inline QByteArray FrameBytes(const quintrel::ControllerFrame& frame) {
  return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
}

inline QByteArray FrameBytes(const quintrel::PanelState& state) { return FrameBytes(quintrel::EncodeFrame(state)); }
