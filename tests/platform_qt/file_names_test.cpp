// File names are bytes from a drop, the file dialog and the Target field to the engine.
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/controls/text_bytes.h"
#include "platform/qt/dialogs/dialog_window.h"
#include "platform/qt/prompts/open_file_name.h"
#include "platform/qt/windows/file_drop.h"
#include "tests/platform_qt/qt_fixture.h"

namespace zv::test {
namespace {

// File names are followed as raw bytes through Qt's text type and back, since a Linux file name
// need not be valid UTF-8. The tests go from the plain conversion to a dropped URI list, then to a
// name chosen in a file dialog and last to an edit field the user types in. BytesText and
// TextBytes are the pair the field relies on. A name that Qt has already decoded with replacement
// characters has lost its bytes, so PathBytesOf looks for the matching file on disk.
struct BytesCase {
    const char* name;
    std::string bytes;
};

class TextBytesTest : public testing::TestWithParam<BytesCase> {};

TEST_P(TextBytesTest, EveryByteComesBack) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_EQ(qt::TextBytes(qt::BytesText(bytes)), bytes);
}

// The awkward cases are a valid U+FFFD, which must stay distinct from a bad byte shown as one, an
// overlong slash, an encoded surrogate, a three-byte sequence cut after two, and F4 90 80 80,
// which would be U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBytesTest,
    testing::Values(BytesCase{"Ascii", "/tmp/name.txt"},
                    BytesCase{"Utf8", "Zeit\xC3\xA4nderung \xF0\x9F\x95\x90"},
                    BytesCase{"LoneFF", "tw\xFF.txt"}, BytesCase{"TwoBad", "bad\xFF\xFE.txt"},
                    BytesCase{"ReplacementItself", "tw\xEF\xBF\xBD.txt"},
                    BytesCase{"Overlong", "\xC0\xAF"},
                    BytesCase{"EncodedSurrogate", "\xED\xA0\x80"},
                    BytesCase{"CutSequence", "end\xE2\x82"},
                    BytesCase{"PastUnicode", "\xF4\x90\x80\x80"}, BytesCase{"Latin1", "caf\xE9"}),
    [](const testing::TestParamInfo<BytesCase>& row) { return std::string(row.param.name); });

TEST(TextBytes, ValidTextIsShownAsItsCharactersAndCutOnlyBetweenThem) {
    EXPECT_EQ(qt::BytesText("caf\xC3\xA9"), QStringLiteral("caf\u00E9"));
    EXPECT_NE(qt::BytesText("tw\xFF.txt"), qt::BytesText("tw\xEF\xBF\xBD.txt"));
    // The text is four bytes long and a limit of three would split the two-byte letter, so the
    // whole letter goes. The bad byte in the next check is a unit of its own and fits as the
    // third.
    EXPECT_EQ(qt::TextBytes(qt::BytesText("ab\xC3\xA9"), 3), "ab") << "never half a character";
    EXPECT_EQ(qt::TextBytes(qt::BytesText("ab\xFF"), 3), "ab\xFF");
    // A lone surrogate has no UTF-8 form and comes out as an encoded U+FFFD, not as some raw byte.
    EXPECT_EQ(qt::TextBytes(QString(QChar(char16_t{0xD800}))), "\xEF\xBF\xBD");
}

// Nine lines give five paths. Skipped are the comment, the other scheme, the foreign host and the
// name with a zero byte, which no path can hold. Escapes become single bytes, so %2f turns into a
// slash, while %zz is not hexadecimal and stays as written. The scheme's case, a missing host
// part, a bare line feed and a missing last line end are all accepted.
TEST(FileDropList, LocalFilesAreTheirPathsBytes) {
    const std::string list =
        "# a comment\r\n"
        "file:///tmp/tw%FF.txt\r\n"
        "file://localhost/tmp/first%20file.txt\r\n"
        "FILE:/tmp/bare\r\n"
        "http://example.invalid/x\r\n"
        "file://elsewhere.invalid/tmp/remote\r\n"
        "file:///tmp/nul%00name\r\n"
        "file:///tmp/a%2fb%zz\n"
        "file:///tmp/last";
    EXPECT_EQ(qt::LocalFilesOfUriList(list),
              (std::vector<std::string>{"/tmp/tw\xFF.txt", "/tmp/first file.txt", "/tmp/bare",
                                        "/tmp/a/b%zz", "/tmp/last"}));
}

TEST(FileDropList, ADropGivesTheListsBytesNotQtsReading) {
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), "file:///tmp/bad%FF%FE.txt\r\n");
    EXPECT_EQ(qt::LocalFilesOf(&mime), std::vector<std::string>{"/tmp/bad\xFF\xFE.txt"});
}

class ChosenFileTest : public testing::Test {
  protected:
    void Make(const std::string& name) {
        std::ofstream(std::filesystem::path(dir_.path().toStdString()) / name) << "x";
    }
    std::string Dir() const { return dir_.path().toStdString(); }
    // A record that takes any path and title the platform allows.
    OpenFileName Record() {
        // The record points into the fixture's strings, so it must not outlive the test, and a
        // second record writes to the same two strings.
        OpenFileName record;
        record.file = &file_;
        record.maxFile = 4096;
        record.fileTitle = &title_;
        record.maxFileTitle = 256;
        return record;
    }
    QTemporaryDir dir_;
    std::string file_;
    std::string title_;
};

TEST_F(ChosenFileTest, ANameShownWithReplacementsIsFoundOnlyWhereItIsOne) {
    Make("tw\xFF.txt");
    const QString shown = QFile::decodeName(QByteArray::fromStdString(Dir() + "/tw\xFF.txt"));
    ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
    // Only one file in the directory displays like this, so its bytes are the answer. Once a
    // second one does, choosing either would be a guess, and no result is given.
    EXPECT_EQ(qt::PathBytesOf(shown), Dir() + "/tw\xFF.txt");

    Make("tw\xEF\xBF\xBD.txt");  // shown just like the first
    EXPECT_EQ(qt::PathBytesOf(shown), std::nullopt) << "two files answer to the name";
    EXPECT_EQ(qt::PathBytesOf(QString::fromStdString(Dir()) + QStringLiteral("/none\uFFFD")),
              std::nullopt);
    // This file was never made. A name without replacement characters converts directly and needs
    // no match on disk, which also allows names of files yet to be created.
    EXPECT_EQ(qt::PathBytesOf(QString::fromStdString(Dir() + "/plain.txt")), Dir() + "/plain.txt");

    OpenFileName record = Record();
    EXPECT_FALSE(qt::StoreChosenFile(record, shown));
    EXPECT_EQ(file_, "") << "nothing is written for a name that names two files";
}

TEST_F(ChosenFileTest, ADirectoryNotInUtf8IsFollowedToo) {
    // Both the directory and the file carry a byte that is not UTF-8, so the search has to settle
    // the directory's bytes before it can look for the file inside it.
    const std::string sub = Dir() + "/d\xE9";
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    std::ofstream(sub + "/f\xFF") << "x";
    OpenFileName record = Record();
    ASSERT_TRUE(
        qt::StoreChosenFile(record, QFile::decodeName(QByteArray::fromStdString(sub + "/f\xFF"))));
    EXPECT_EQ(file_, sub + "/f\xFF");
    EXPECT_EQ(title_, "f\xFF");
}

constexpr ControlTemplate kControls[] = {
    {"edit", 3341, "", 4, 4, 150, 12, kChild | ws::kBorder | ws::kTabStop},
};
constexpr DialogTemplate kDialog{1, kPopupCaption, "Names", "Helv", 8, 8, 8, 160, 30, kControls};

TEST_F(QtPlatformTest, TheTargetFieldKeepsANamesBytesAlsoWhenEdited) {
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->SetItemText(3341, "/tmp/tw\xFF.txt");
    EXPECT_EQ(dialog->GetItemText(3341, 4096), "/tmp/tw\xFF.txt");

    auto* edit = qobject_cast<QLineEdit*>(dialog->ControlWidget(3341));
    ASSERT_NE(edit, nullptr);
    dialog->Window()->show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    // Backspace removes the final "t" and "1" takes its place. The bad byte stands earlier in the
    // text and has to survive Qt's own editing, not merely a set followed by a get.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "1");
    EXPECT_EQ(dialog->GetItemText(3341, 4096), "/tmp/tw\xFF.tx1");
    dialog->Destroy();
}

}  // namespace
}  // namespace zv::test
