// The tool bar's icons that the desktop's style has no fitting picture for:
// Copy as two sheets, one laid over the other, and Print as a printer with
// its sheet. Drawn in code, sharp at every size the tool bar asks for.
#pragma once

#include <QIcon>

namespace app::shell {

QIcon CopyIcon();
QIcon PrintIcon();

}  // namespace app::shell
