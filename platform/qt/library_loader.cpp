// The library loader.
#include "platform/qt/library_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/qt/control_registry.h"

namespace zv::qt {

QString ModuleFileName(std::string_view dllName) {
    QString name = QString::fromUtf8(dllName.data(), static_cast<qsizetype>(dllName.size()));
    if (!name.endsWith(QStringLiteral(".DLL"), Qt::CaseInsensitive)) {
        return {};
    }
    name.chop(4);
    if (name.isEmpty()) {
        return {};
    }
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-') {
            return {};
        }
    }
    return QStringLiteral("lib%1.so").arg(name.toLower());
}

LibraryHandle LibraryLoader::Load(std::string_view dllName) {
    const QString file = ModuleFileName(dllName);
    if (file.isEmpty()) {
        return kLibraryNotFound;
    }
    for (const QString& directory : directories_) {
        const QString path = QDir(directory).filePath(file);
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            return kLibraryBadFormat;
        }
        const LibraryHandle handle = next_++;
        loaded_.emplace(handle, std::move(library));
        return handle;
    }
    return kLibraryNotFound;
}

void LibraryLoader::Free(LibraryHandle handle) {
    auto it = loaded_.find(handle);
    if (it == loaded_.end()) {
        return;
    }
    // A module whose controls still exist stays mapped: their code is its code.
    if (ControlClassRegistry::Instance().LiveControls() == 0) {
        it->second->unload();
    }
    loaded_.erase(it);
}

QStringList LibraryLoader::DefaultDirectories() {
    QStringList directories{QCoreApplication::applicationDirPath()};
#ifdef ZV_INSTALLED_LIBRARY_DIR
    directories << QStringLiteral(ZV_INSTALLED_LIBRARY_DIR);
#endif
    return directories;
}

}  // namespace zv::qt
