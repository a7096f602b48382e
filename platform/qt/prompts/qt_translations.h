// Qt's own texts (the file dialog's labels, standard buttons) in the user's language.
#pragma once

#include <QTranslator>

namespace zv::qt {

// Loads Qt's catalogue for the user's languages from where this Qt keeps its translations,
// for the program to install. The program's own texts never pass through it and stay as they
// are. False when none is installed for them (the texts then stay English).
bool LoadQtTranslations(QTranslator& translator);

}  // namespace zv::qt
