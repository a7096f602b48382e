// Commands of a dialog dispatched through a table of numbers.
#pragma once

#include <span>

#include "platform/dialog.h"
#include "state/app_state.h"

namespace zv {

using CommandHandler = void (*)(AppState& app, Dialog& dialog, const Message& message);

struct CommandRow {
    int command;
    CommandHandler run;
};

// Runs the row of the message's command; a number without a row is left unhandled.
inline Answer DispatchCommand(std::span<const CommandRow> table, AppState& app, Dialog& dialog,
                              const Message& message) {
    for (const CommandRow& row : table) {
        if (row.command == message.command) {
            row.run(app, dialog, message);
            return Answer::Handled();
        }
    }
    return Answer::NotHandled();
}

}  // namespace zv
