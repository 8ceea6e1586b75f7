#include "app/TerminationSignals.h"

namespace quintrel {

// Windows sends a GUI program no such signals: it asks the window itself to
// close. Nor does a broken pipe raise anything there.
TerminationSignals::TerminationSignals(QWidget& window) : window_(window) {}
TerminationSignals::~TerminationSignals() = default;

void IgnoreBrokenPipe() {}

}  // namespace quintrel
