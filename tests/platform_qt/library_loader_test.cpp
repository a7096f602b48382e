// The control module found relative to the executable, what the loader refuses, and start-up with
// a module that provides no controls.
#include "platform/qt/modules/library_loader.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/qt/modules/control_registry.h"
#include "program/win_main.h"
#include "tests/platform_qt/qt_fixture.h"
#include "tests/platform_qt_process/temp_dir.h"

namespace zv::test {
namespace {

const QString kModule = QStringLiteral("libbwcc.so");

bool IsMapped(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// An installed layout under a temporary root: bin/ for the executable, the private library
// directory where the install puts it from there, and an unrelated working directory.
class LibraryLoaderTest : public testing::Test {
  protected:
    // Links, not copies: a copy would be a second mapping of the same module.
    QString Place(const QString& directory, const QString& source) {
        QDir().mkpath(directory);
        QString path = directory + u'/' + kModule;
        EXPECT_TRUE(QFile::link(source, path)) << path.toStdString();
        return path;
    }

    QTemporaryDir root;
    const QString bin = root.path() + QStringLiteral("/bin");
    const QString privateDir = QDir::cleanPath(bin + QStringLiteral("/" ZV_LIBDIR_FROM_BINDIR));
    const QString builtModule = QStringLiteral(ZV_MODULE_DIR "/libbwcc.so");
    const QString emptyModule = QStringLiteral(ZV_EMPTY_MODULE);
};

TEST_F(LibraryLoaderTest, LooksBesideTheExecutableThenInThePrivateLibraryDirectory) {
    EXPECT_EQ(qt::LibraryLoader::DirectoriesFor(bin), (QStringList{bin, privateDir}));
    EXPECT_EQ(qt::LibraryLoader::DirectoriesFor(bin + QStringLiteral("/")),
              (QStringList{bin, privateDir}));
    EXPECT_TRUE(qt::LibraryLoader::DirectoriesFor(QStringLiteral("bin")).isEmpty());
    EXPECT_TRUE(qt::LibraryLoader::DirectoriesFor(QString()).isEmpty());
    EXPECT_TRUE(privateDir.startsWith(root.path())) << privateDir.toStdString();
}

TEST_F(LibraryLoaderTest, LoadsTheModuleFromEitherPlace) {
    const auto& registry = qt::ControlClassRegistry::Instance();
    for (const QString& directory : {privateDir, bin}) {
        Place(directory, builtModule);
        qt::LibraryLoader loader(qt::LibraryLoader::DirectoriesFor(bin));
        const LibraryHandle handle = loader.Load("BWCC.DLL");
        EXPECT_GE(handle, 32U) << directory.toStdString();
        EXPECT_TRUE(registry.Has("BorCheck") && registry.Has("BorShade"));
        loader.Free(handle);
    }
}

TEST_F(LibraryLoaderTest, RefusesWhatIsNotAControlModuleInAnExpectedPlace) {
    const QString work = root.path() + QStringLiteral("/work");
    Place(work, builtModule);
    const ScopedCurrentDirectory inWork(work.toStdString());
    {
        qt::LibraryLoader loader(qt::LibraryLoader::DirectoriesFor(bin));
        EXPECT_EQ(loader.Load("BWCC.DLL"), qt::kLibraryNotFound) << "the current directory";
        // The line on standard error names each folder searched, and only those.
        EXPECT_EQ(loader.Problem(),
                  QStringLiteral("the control module libbwcc.so is in none of the folders "
                                 "searched: %1, %2")
                      .arg(bin, privateDir));
        qt::LibraryLoader relative(QStringList{QStringLiteral("."), QString()});
        EXPECT_EQ(relative.Load("BWCC.DLL"), qt::kLibraryNotFound) << "a relative directory";
    }

    QDir().mkpath(bin + u'/' + kModule);  // a directory of that name is passed over
    QFile garbage(privateDir + u'/' + kModule);
    QDir().mkpath(privateDir);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a module");
    garbage.close();
    qt::LibraryLoader loader(qt::LibraryLoader::DirectoriesFor(bin));
    EXPECT_EQ(loader.Load("BWCC.DLL"), qt::kLibraryBadFormat);
    EXPECT_TRUE(loader.Problem().startsWith(
        QStringLiteral("the control module %1/%2 could not be loaded: ").arg(privateDir, kModule)))
        << loader.Problem().toStdString();
    EXPECT_EQ(loader.Load("../bin/BWCC.DLL"), qt::kLibraryNotFound);
}

TEST_F(LibraryLoaderTest, AModuleThatRegistersNoControlsCountsAsNotLoaded) {
    const QString path = Place(bin, emptyModule);
    qt::LibraryLoader loader(qt::LibraryLoader::DirectoriesFor(bin));
    EXPECT_EQ(loader.Load("BWCC.DLL"), qt::kLibraryBadFormat);
    EXPECT_FALSE(IsMapped(path)) << "the refused module is not left mapped";
    EXPECT_FALSE(qt::ControlClassRegistry::Instance().Has("BorCheck"));
}

// Start-up tells the user the controls are missing, as for a missing module, and creates no
// dialog: a main dialog without its check boxes would fail with a misleading message.
TEST_F(LibraryLoaderTest, StartUpReportsAModuleWithoutControlsAsTheMissingLibrary) {
    Place(bin, emptyModule);
    auto scripted = std::make_unique<ScriptedPrompts>();
    ScriptedPrompts* prompts = scripted.get();
    QTemporaryDir runtime;
    qt::QtWindowSystem platform(std::move(scripted),
                                std::filesystem::path(runtime.path().toStdString()),
                                qt::LibraryLoader::DirectoriesFor(bin));
    EXPECT_EQ(WinMain(platform), 0);
    ASSERT_EQ(prompts->boxes.size(), 1U);
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8(kLibraryErrorText));
    EXPECT_EQ(prompts->boxes[0].caption, QString::fromUtf8(kInitErrorCaption));
    EXPECT_EQ(prompts->boxes[0].style, mb::kOk | mb::kIconHand);
    EXPECT_EQ(platform.GlobalFindAtom(kInstanceAtomName), 0U) << "no atom is left behind";
}

}  // namespace
}  // namespace zv::test
