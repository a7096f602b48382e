// The library loader.
#include "platform/qt/library_loader.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/qt/control_registry.h"

namespace zv::qt {
namespace {

// A module mapped already ran its registrations when it was first mapped.
bool IsMapped(const QString& path) {
    // RTLD_NOLOAD yields a handle only for a module that is already resident, so asking the
    // question never maps the module or runs its initialisers.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    // Even this probing dlopen raises the module's reference count; without giving it back, a
    // later unload could not unmap the module.
    dlclose(handle);
    return true;
}

}  // namespace

QString ModuleFileName(std::string_view dllName) {
    QString name = QString::fromUtf8(dllName.data(), static_cast<qsizetype>(dllName.size()));
    if (!name.endsWith(QStringLiteral(".DLL"), Qt::CaseInsensitive)) {
        return {};
    }
    // Takes off the four characters of ".DLL"; a name that was nothing else ends up empty and is
    // refused.
    name.chop(4);
    if (name.isEmpty()) {
        return {};
    }
    for (const QChar c : name) {
        // isLetterOrNumber accepts letters of every script, so the bound of 128 narrows it to
        // ASCII. Slashes, backslashes and further dots fail as well, which keeps the file inside
        // the directory searched: "My_Ctl.DLL" gives libmy_ctl.so, "..\X.DLL" gives nothing.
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
    const ControlClassRegistry& registry = ControlClassRegistry::Instance();
    for (const QString& directory : directories_) {
        // A relative directory would be the current directory's.
        if (QDir::isRelativePath(directory)) {
            continue;
        }
        const QString path = QDir(directory).filePath(file);
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        // Both readings must come before load(), which runs the module's static initialisers and
        // so its registrations.
        const bool mappedBefore = IsMapped(path);
        const auto registrationsBefore = registry.Registrations();
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            // The first file found settles the search: a bad one is not passed over for a later
            // directory.
            return kLibraryBadFormat;
        }
        if (!mappedBefore && registry.Registrations() == registrationsBefore) {
            library->unload();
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
    // Destroying the QLibrary does not unload it, so a module skipped above stays mapped.
    loaded_.erase(it);
}

QStringList LibraryLoader::DirectoriesFor(const QString& executableDirectory) {
    if (executableDirectory.isEmpty() || QDir::isRelativePath(executableDirectory)) {
        return {};
    }
    return {QDir::cleanPath(executableDirectory),
            QDir::cleanPath(executableDirectory + u'/' + QStringLiteral(ZV_LIBDIR_FROM_BINDIR))};
}

QStringList LibraryLoader::DefaultDirectories() {
    return DirectoriesFor(QCoreApplication::applicationDirPath());
}

}  // namespace zv::qt
