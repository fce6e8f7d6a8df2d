// Who hears that a bitmap could not get its pixel memory. The headless
// framework cannot show a message itself; the window side installs a
// reporter that does.
#pragma once

namespace framework {

// Called with the system error code of the failed allocation, on the thread
// that created the bitmap.
using BitmapCreateFailureReporter = void (*)(int errorCode);

// Installs the reporter, or null for none (the start).
void SetBitmapCreateFailureReporter(BitmapCreateFailureReporter reporter);

// Tells the installed reporter, if any.
void ReportBitmapCreateFailure(int errorCode);

}  // namespace framework
