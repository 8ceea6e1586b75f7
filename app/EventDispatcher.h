#pragma once

namespace quintrel {

// Gives the main thread the program's own event dispatcher where the
// platform has one, Qt's otherwise. Call before the application object.
void UseOwnEventDispatcher();

}  // namespace quintrel
