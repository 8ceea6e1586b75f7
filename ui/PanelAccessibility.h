#pragma once

namespace quintrel {

// Gives assistive technologies the panel's own terms: a servo slider is a
// slider whose value is the pulse width its readout shows, in microseconds,
// a servo number can be pressed to centre its servo, and a port item
// describes the device behind it. The window calls
// it before it creates its controls; further calls change nothing.
void InstallPanelAccessibility();

}  // namespace quintrel
