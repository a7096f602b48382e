// Qt's own translations, found where the Qt libraries in use keep them.
#include "platform/qt/prompts/qt_translations.h"

#include <QLibraryInfo>
#include <QLocale>

namespace zv::qt {

bool LoadQtTranslations(QTranslator& translator) {
    // Dates, sizes and types in the file dialog already follow the locale; its labels then
    // speak the same language.
    return translator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace zv::qt
