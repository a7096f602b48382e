// The library loader.
#include "platform/qt/modules/library_loader.h"

#include <dlfcn.h>

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/qt/modules/control_registry.h"

namespace zv::qt {
namespace {

// A module mapped already ran its registrations when it was first mapped.
bool IsMapped(const QString& path) {
    // With RTLD_NOLOAD a null result simply means the module is not resident; nothing is mapped by
    // asking.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    // Drops the reference this probe took, so that it does not hold the module in memory after its
    // last unload.
    dlclose(handle);
    return true;
}

}  // namespace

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
        // Only ASCII letters and digits, '_' and '-' pass. A separator or a second dot is refused,
        // so the name cannot lead out of the directory it is joined to.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-') {
            return {};
        }
    }
    return QStringLiteral("lib%1.so").arg(name.toLower());
}

LibraryHandle LibraryLoader::Load(std::string_view dllName) {
    // Cleared at the start, so a success leaves it empty and a failure holds only its own text,
    // set by Refuse.
    problem_.clear();
    const QString file = ModuleFileName(dllName);
    if (file.isEmpty()) {
        return Refuse(
            kLibraryNotFound,
            QStringLiteral("no module file answers to the name %1")
                .arg(QString::fromUtf8(dllName.data(), static_cast<qsizetype>(dllName.size()))));
    }
    const ControlClassRegistry& registry = ControlClassRegistry::Instance();
    QStringList searched;
    for (const QString& directory : directories_) {
        // A relative directory would be the current directory's.
        if (QDir::isRelativePath(directory)) {
            continue;
        }
        // Only folders really looked in are listed; relative ones were skipped above and do not
        // show up in the message.
        searched << directory;
        const QString path = QDir(directory).filePath(file);
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        // Taken before load(), because the module registers its classes while it is being loaded.
        const bool mappedBefore = IsMapped(path);
        const auto registrationsBefore = registry.Registrations();
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            return Refuse(kLibraryBadFormat, QStringLiteral("the control module %1 could not be "
                                                            "loaded: %2")
                                                 .arg(path, library->errorString()));
        }
        // A module mapped earlier does not run its initialisers again, so an unchanged count
        // proves nothing about it. Only a fresh mapping that leaves the count as it was is turned
        // away.
        if (!mappedBefore && registry.Registrations() == registrationsBefore) {
            // Needed explicitly, as dropping the QLibrary alone would leave the refused module
            // mapped.
            library->unload();
            return Refuse(kLibraryBadFormat,
                          QStringLiteral("the control module %1 registers no controls").arg(path));
        }
        // Handles count up from 32, clear of the error codes 2 and 11. Loading one module twice
        // gives two handles, such as 32 and 33, each to be freed by itself.
        const LibraryHandle handle = next_++;
        loaded_.emplace(handle, std::move(library));
        return handle;
    }
    return Refuse(kLibraryNotFound,
                  QStringLiteral("the control module %1 is in none of the folders searched: %2")
                      .arg(file, searched.isEmpty() ? QStringLiteral("(none)")
                                                    : searched.join(QStringLiteral(", "))));
}

// Hands back the error it was given, so that Load can record the problem and return in one
// statement.
LibraryHandle LibraryLoader::Refuse(LibraryHandle error, const QString& problem) {
    problem_ = problem;
    // Beside the message box, which names no folder, for whoever mends the install.
    std::fprintf(stderr, "zarvelin: %s\n", QFile::encodeName(problem).constData());
    return error;
}

void LibraryLoader::Free(LibraryHandle handle) {
    auto it = loaded_.find(handle);
    if (it == loaded_.end()) {
        return;
    }
    // A module whose controls still exist stays mapped: their code is its code.
    if (ControlClassRegistry::Instance().LiveControls() == 0) {
        // The count covers the controls of all modules together, so one living control of another
        // module also keeps this one mapped.
        it->second->unload();
    }
    // The handle is gone even when the module stays mapped; a second Free of it does nothing.
    loaded_.erase(it);
}

QStringList LibraryLoader::DirectoriesFor(const QString& executableDirectory) {
    if (executableDirectory.isEmpty() || QDir::isRelativePath(executableDirectory)) {
        return {};
    }
    // The order matters: Load takes the first match, so a module beside the executable wins over
    // the installed one.
    return {QDir::cleanPath(executableDirectory),
            QDir::cleanPath(executableDirectory + u'/' + QStringLiteral(ZV_LIBDIR_FROM_BINDIR))};
}

QStringList LibraryLoader::DefaultDirectories() {
    return DirectoriesFor(QCoreApplication::applicationDirPath());
}

}  // namespace zv::qt
