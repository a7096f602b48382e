// The accelerator tables: keys that send options-menu commands to the main dialog.
#pragma once

#include <span>

#include "platform/services.h"

namespace zv {

// The entries of table id; empty for a table the program does not have.
std::span<const AcceleratorEntry> FindAcceleratorTable(int id);

}  // namespace zv
