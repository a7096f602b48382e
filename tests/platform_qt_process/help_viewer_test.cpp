// The help viewer finds its file by bare name, shows its contents page and stays inside it.
#include "platform/qt/process/help_viewer.h"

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

constexpr const char* kHelpFile = "zarvelin.hlp";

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

class HelpViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(temp_.path() / kHelpFile) << LongHelpPage();
        std::ofstream(temp_.path() / "other.html") << "<p>Not help</p>";
    }

    TempDir temp_;
    ScopedCurrentDirectory inTemp_{temp_.path()};
    QWidget owner_;
    qt::HelpViewer viewer_;
};

TEST_F(HelpViewerTest, ShowsContentsOfFileInCurrentDirectory) {
    ASSERT_TRUE(viewer_.ShowContents(&owner_, kHelpFile));
    QTextBrowser* window = viewer_.WindowFor(&owner_);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), "ZARVELIN Help");
    EXPECT_TRUE(window->toPlainText().startsWith("Contents"));

    ASSERT_TRUE(viewer_.ShowContents(&owner_, kHelpFile)) << "asking again reuses the window";
    EXPECT_EQ(viewer_.WindowFor(&owner_), window);
}

TEST_F(HelpViewerTest, RefusesNamesWithADirectoryAndMissingFiles) {
    const std::string absolute = (temp_.path() / kHelpFile).string();
    std::filesystem::create_directory(temp_.path() / "sub");
    std::ofstream(temp_.path() / "sub" / kHelpFile) << "<p>x</p>";
    for (const std::string& name :
         {absolute, std::string("./zarvelin.hlp"), std::string("sub/zarvelin.hlp"),
          std::string("../zarvelin.hlp"), std::string(""), std::string("."), std::string("sub"),
          std::string("missing.hlp")}) {
        EXPECT_FALSE(viewer_.ShowContents(&owner_, name)) << name;
        EXPECT_EQ(qt::FindHelpFile(name), std::filesystem::path{}) << name;
    }
    EXPECT_EQ(viewer_.WindowFor(&owner_), nullptr);
}

TEST_F(HelpViewerTest, FollowsLinksWithinTheFileOnly) {
    ASSERT_TRUE(viewer_.ShowContents(&owner_, kHelpFile));
    QTextBrowser* window = viewer_.WindowFor(&owner_);
    ASSERT_NE(window, nullptr);
    const QUrl contents = window->source();

    emit window->anchorClicked(QUrl("https://example.com/"));
    emit window->anchorClicked(QUrl("other.html"));
    EXPECT_EQ(window->source(), contents);
    EXPECT_EQ(window->verticalScrollBar()->value(), 0);

    emit window->anchorClicked(QUrl("#end"));
    EXPECT_EQ(window->source(), contents);
    EXPECT_GT(window->verticalScrollBar()->value(), 0) << "the anchor is scrolled into view";
}

TEST_F(HelpViewerTest, QuitClosesOnlyTheOwnersWindow) {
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
    QWidget* const key = owner.get();
    ASSERT_TRUE(viewer_.ShowContents(key, kHelpFile));
    owner.reset();
    EXPECT_EQ(viewer_.WindowFor(key), nullptr);
}

}  // namespace
}  // namespace zv::test
