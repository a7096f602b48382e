// Loading the custom-control library by its old file name.
#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <string_view>

#include "platform/services.h"

namespace zv::qt {

inline constexpr LibraryHandle kLibraryNotFound = 2;
inline constexpr LibraryHandle kLibraryBadFormat = 11;

// "BWCC.DLL" (any case) is libbwcc.so; any other name "NAME.DLL" is libname.so. Empty for a name
// with a directory part or other characters than letters, digits, '_' and '-' before ".DLL".
QString ModuleFileName(std::string_view dllName);

// Looks in each directory in order (the executable's, then the installed library directory);
// never in the current directory or a search path, so a file planted there is never loaded. A
// module that loads but registers no control class counts as not loaded.
class LibraryLoader {
  public:
    explicit LibraryLoader(QStringList directories) : directories_(std::move(directories)) {}
    // Dropping a QLibrary leaves its module mapped, which controls still alive at exit need.
    ~LibraryLoader() = default;
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;

    // A handle of 32 or more, or kLibraryNotFound / kLibraryBadFormat; a failure is also told
    // on standard error in one line, naming the folders searched or the file that failed.
    LibraryHandle Load(std::string_view dllName);
    // That line of the last Load, empty after a success.
    const QString& Problem() const { return problem_; }
    void Free(LibraryHandle handle);

    // Beside the executable (the build tree), then the private library directory reached from
    // it the way the install lays them out; nothing for an empty or relative directory.
    static QStringList DirectoriesFor(const QString& executableDirectory);
    static QStringList DefaultDirectories();

  private:
    LibraryHandle Refuse(LibraryHandle error, const QString& problem);

    QStringList directories_;
    QString problem_;
    std::map<LibraryHandle, std::unique_ptr<QLibrary>> loaded_;
    LibraryHandle next_ = 32;
};

}  // namespace zv::qt
