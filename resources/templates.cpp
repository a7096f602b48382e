// Looking up a dialog template by its number.
#include "resources/templates.h"

namespace zv {

const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate* t : {&kIntroTemplate, &kAboutTemplate, &kMainTemplate}) {
        if (t->id == id) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace zv
