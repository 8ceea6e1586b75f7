#pragma once

namespace quintrel {

// Until the application object exists, a fatal message from the toolkit
// (no display given, or one that cannot be reached) ends the program with
// a plain sentence and status 1 instead of an abort.
void ExitPlainlyWithoutDisplay();
// From here on the toolkit's messages are handled as usual again.
void DisplayOpened();

}  // namespace quintrel
