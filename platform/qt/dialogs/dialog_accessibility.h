// What assistive technology is told of a dialog: a dialog named by its caption, fields named by
// their labels, no decoration.
#pragma once

#include <vector>

#include "platform/qt/dialogs/qt_dialog.h"

namespace zv::qt {

// Makes every top-level dialog window report itself as a dialog and leave out the controls
// marked as decoration, and every edit control take text from assistive technology as it takes
// a paste. Installing it again changes nothing.
void InstallDialogAccessibility();

// Names each edit field after the nearest static text or check box before it in template order,
// which is the label a person reads beside it.
void NameFieldsByLabels(const std::vector<DialogControl>& controls);

}  // namespace zv::qt
