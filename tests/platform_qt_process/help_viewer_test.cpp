// The help viewer finds its file by bare name, shows its contents page and stays inside it.
#include "platform/qt/process/help_viewer.h"

#include <QImage>
#include <QScrollBar>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/platform_qt_process/temp_dir.h"

namespace zv::test {
namespace {

// Checks the help viewer against a temporary installed tree: a bin directory, the data directory
// reached from it and a separate work directory. SetUp writes a long help page and a second page
// to the data directory but does not create bin itself as a place for files, so tests that put
// something there make it first. Tests open windows with ShowContents and look them up by owner
// with WindowFor, or call FindHelpFile to see which path a name leads to.
constexpr const char* kHelpFile = "zarvelin.hlp";

// The 300 lines push the end anchor below the visible part, so that jumping to it has to scroll.
// The three links have the same targets that the link test uses: inside the page, on the web and
// in another file.
std::string LongHelpPage() {
    std::string page =
        "<html><head><title>ZARVELIN Help</title></head><body><h1>Contents</h1>"
        "<p><a href=\"#end\">To the end</a> <a href=\"https://example.com/\">web</a>"
        " <a href=\"other.html\">other</a></p>";
    for (int i = 0; i < 300; ++i) {
        page += "<p>Line " + std::to_string(i) + "</p>";
    }
    return page + "<p><a name=\"end\">The end</a></p></body></html>";
}

// The installed layout: the executable in bin/, its help where the install puts it from there.
class HelpViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dataDir_);
        std::filesystem::create_directories(workDir_);
        std::ofstream(dataDir_ / kHelpFile) << LongHelpPage();
        // The other page really exists, so a refusal to open it cannot be put down to a missing
        // file.
        std::ofstream(dataDir_ / "other.html") << "<p>Not help</p>";
    }

    // Declared first because the paths below are built from it; it is also destroyed last, after
    // the viewer.
    TempDir temp_;
    const std::filesystem::path binDir_ = temp_.path() / "bin";
    // Paths compare element by element, so a leftover .. would make the expected path differ from
    // a normalised one for the same file.
    const std::filesystem::path dataDir_ = (binDir_ / ZV_DATADIR_FROM_BINDIR).lexically_normal();
    const std::filesystem::path workDir_ = temp_.path() / "work";
    QWidget owner_;
    qt::HelpViewer viewer_{binDir_};
};

TEST_F(HelpViewerTest, ShowsTheContentsPage) {
    ASSERT_TRUE(viewer_.ShowContents(&owner_, kHelpFile));
    QTextBrowser* window = viewer_.WindowFor(&owner_);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), "ZARVELIN Help");
    EXPECT_TRUE(window->toPlainText().startsWith("Contents"));
    // The program's icon, as task bars and window switchers show it, at the sizes they ask for.
    for (const int side : {16, 32, 48, 256}) {
        const QImage shown = window->windowIcon().pixmap(side, side).toImage();
        EXPECT_EQ(shown.size(), QSize(side, side)) << side;
        // Images of different formats do not compare equal, so the one from the file is converted
        // to the format of the one shown.
        const QImage drawn = QImage(QStringLiteral(ZV_APP_ICON_DIR "/%1x%1/apps/%2.png")
                                        .arg(side)
                                        .arg(QLatin1String(ZV_APP_ICON_NAME)))
                                 .convertToFormat(shown.format());
        // Two null images compare equal, so a missing icon file has to be ruled out as well.
        EXPECT_TRUE(!drawn.isNull() && shown == drawn) << "not the program's icon at " << side;
    }

    ASSERT_TRUE(viewer_.ShowContents(&owner_, kHelpFile)) << "asking again reuses the window";
    EXPECT_EQ(viewer_.WindowFor(&owner_), window);
}

TEST_F(HelpViewerTest, RefusesNamesWithADirectoryAndMissingFiles) {
    const std::string absolute = (dataDir_ / kHelpFile).string();
    std::filesystem::create_directory(dataDir_ / "sub");
    std::ofstream(dataDir_ / "sub" / kHelpFile) << "<p>x</p>";
    // Several of these lead to a real file, such as the absolute path and sub/zarvelin.hlp within
    // the data directory, so they are refused for their form and not for want of a file.
    for (const std::string& name :
         {absolute, std::string("./zarvelin.hlp"), std::string("sub/zarvelin.hlp"),
          std::string("../zarvelin/zarvelin.hlp"), std::string(""), std::string("."),
          std::string("sub"), std::string("missing.hlp")}) {
        EXPECT_FALSE(viewer_.ShowContents(&owner_, name)) << name;
        EXPECT_EQ(qt::FindHelpFile(name, binDir_), std::filesystem::path{}) << name;
    }
    EXPECT_EQ(viewer_.WindowFor(&owner_), nullptr);
}

// Beside the executable first (the build tree), then the installed data directory reached from
// it; the current directory never, so a stray file there cannot stand in for the help.
TEST_F(HelpViewerTest, LooksRelativeToTheExecutableOnly) {
    struct Case {
        const char* name;
        bool besideExecutable;
        bool inDataDirectory;
        const char* want;  // "bin", "data" or "" for nothing found
    };
    const Case cases[] = {
        {"installed", false, true, "data"},
        {"build tree", true, false, "bin"},
        {"both: beside the executable wins", true, true, "bin"},
        {"only a stray file in the current directory", false, false, ""},
    };
    // Makes the stray file reachable by its bare name, so the last case would find it if the
    // current directory were searched.
    const ScopedCurrentDirectory inWork(workDir_);
    std::ofstream(workDir_ / kHelpFile) << "<p>stray</p>";
    std::filesystem::create_directories(binDir_);
    for (const Case& c : cases) {
        // Both places are cleared first, as SetUp or the case before may have left a file there;
        // remove does nothing when there is none.
        std::filesystem::remove(binDir_ / kHelpFile);
        std::filesystem::remove(dataDir_ / kHelpFile);
        if (c.besideExecutable) {
            std::ofstream(binDir_ / kHelpFile) << "<p>bin</p>";
        }
        if (c.inDataDirectory) {
            std::ofstream(dataDir_ / kHelpFile) << "<p>data</p>";
        }
        const std::string want = c.want;
        const std::filesystem::path expected = want == "bin"    ? binDir_ / kHelpFile
                                               : want == "data" ? dataDir_ / kHelpFile
                                                                : std::filesystem::path{};
        EXPECT_EQ(qt::FindHelpFile(kHelpFile, binDir_), expected) << c.name;
    }
}

TEST_F(HelpViewerTest, SkipsWhatIsNotAFileAndRefusesARelativeExecutableDirectory) {
    std::filesystem::create_directories(binDir_ / kHelpFile);
    EXPECT_EQ(qt::FindHelpFile(kHelpFile, binDir_), dataDir_ / kHelpFile)
        << "a directory of that name beside the executable is passed over";

    // From here the relative bin names the same directory as above, so the empty result comes from
    // its being relative and not from a missing file.
    const ScopedCurrentDirectory inRoot(temp_.path());
    EXPECT_EQ(qt::FindHelpFile(kHelpFile, "bin"), std::filesystem::path{});
    EXPECT_EQ(qt::FindHelpFile(kHelpFile, ""), std::filesystem::path{});
}

TEST_F(HelpViewerTest, FollowsLinksWithinTheFileOnly) {
    ASSERT_TRUE(viewer_.ShowContents(&owner_, kHelpFile));
    QTextBrowser* window = viewer_.WindowFor(&owner_);
    ASSERT_NE(window, nullptr);
    const QUrl contents = window->source();

    // Emitting the signal reaches the viewer's link handling without having to aim a mouse click
    // at the text. Neither target may change the page or its scroll position.
    emit window->anchorClicked(QUrl("https://example.com/"));
    emit window->anchorClicked(QUrl("other.html"));
    EXPECT_EQ(window->source(), contents);
    EXPECT_EQ(window->verticalScrollBar()->value(), 0);

    emit window->anchorClicked(QUrl("#end"));
    // A jump within the page only scrolls, so the source must stay as it was, without #end.
    EXPECT_EQ(window->source(), contents);
    EXPECT_GT(window->verticalScrollBar()->value(), 0) << "the anchor is scrolled into view";
}

TEST_F(HelpViewerTest, QuitClosesOnlyTheOwnersWindow) {
    // Both owners show the same file, so the windows have to be kept apart by owner and not by
    // file name.
    QWidget other;
    ASSERT_TRUE(viewer_.ShowContents(&owner_, kHelpFile));
    ASSERT_TRUE(viewer_.ShowContents(&other, kHelpFile));
    viewer_.Quit(&owner_);
    EXPECT_EQ(viewer_.WindowFor(&owner_), nullptr);
    EXPECT_NE(viewer_.WindowFor(&other), nullptr);
    viewer_.Quit(&owner_);  // nothing left to close
}

TEST_F(HelpViewerTest, WindowGoesWithItsOwner) {
    auto owner = std::make_unique<QWidget>();
    // The address serves only as a lookup key after the owner is gone. Quit is not called, so the
    // window has to go through the owner's destruction alone.
    QWidget* const key = owner.get();
    ASSERT_TRUE(viewer_.ShowContents(key, kHelpFile));
    owner.reset();
    EXPECT_EQ(viewer_.WindowFor(key), nullptr);
}

}  // namespace
}  // namespace zv::test
