#pragma once

class QMenu;

namespace quintrel {

// Gives assistive technologies the panel's own terms: a servo slider is a
// slider whose value is the pulse width its readout shows, in microseconds,
// a servo number can be pressed to centre its servo, and a port item
// describes the device behind it. The window calls
// it before it creates its controls; further calls change nothing.
void InstallPanelAccessibility();

// The arrow keys stop on the menu's disabled items too, so that a screen
// reader speaks them and why they are disabled; they stay untriggerable.
void LetKeyboardReachDisabledItems(QMenu* menu);

}  // namespace quintrel
