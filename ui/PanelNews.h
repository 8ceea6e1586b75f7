#pragma once

#include "core/PanelState.h"

#include <QString>

namespace quintrel {

// What a screen reader says after the buttons that change many controls at
// once, and at a slider's ends. Short, with what changed first, so that a
// user who moves on at once loses nothing by cutting it off.
QString StoredNews();
QString RecalledNews(const PanelState& before, const PanelState& after);
QString ResetNews();
QString AtEndNews(int value, bool maximum);

}  // namespace quintrel
