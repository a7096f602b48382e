// The dialog manager: templates, creation failures, messages, colours, class settings, windows.
#include <QAbstractButton>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>

#include "platform/qt/controls/icons.h"
#include "platform/qt/dialogs/dialog_layout.h"
#include "tests/platform_qt/qt_fixture.h"

namespace zv::test {
namespace {

// Builds dialogs from constant templates and checks them both through the dialog's own calls and
// through the Qt widgets beneath it. A test creates a dialog, acts on its window with Qt calls or
// events, then reads the messages gathered in log or the state of the dialog. Handlers such as
// onInit and onColour answer messages, so a test that needs one during creation sets it before the
// dialog is made. The control table is shared by two templates, and its ids, order and styles are
// part of what the tests expect.
constexpr ControlTemplate kControls[] = {
    {"static", 1201, "#1201", 6, 6, 18, 18, kChild | ss::kIcon},
    {"static", 1202, "#1202", 24, 6, 18, 18, kChild | ss::kIcon},
    {"static", 1203, "#1203", 6, 25, 18, 6, kChild | ss::kIcon},
    {"static", 1204, "#1204", 24, 25, 8, 6, kChild | ss::kIcon},
    {"static", 3221, "Blue &label", 40, 8, 100, 10, kChild | ws::kGroup},
    {"edit", 3341, "", 40, 20, 100, 12, kChild | ws::kBorder | ws::kTabStop | ws::kDisabled},
    {"edit", 3342, "", 40, 34, 60, 12, kChild | ws::kBorder | ws::kTabStop | es::kUpperCase},
    {"edit", 3343, "", 110, 34, 60, 12, kChild | ws::kBorder | ws::kTabStop | es::kCenter},
    {"button", 3001, "&Run", 20, 60, 40, 16, kChild | ws::kTabStop | bs::kDefPushButton},
    {"button", 3002, "&Exit", 80, 60, 40, 16, kChild | ws::kTabStop},
};
constexpr DialogTemplate kDialog{1, kPopupCaption, "Test", "Helv", 8, 8, 8, 180, 90, kControls};

// The first control is valid and the second is not, so creation has to fail as a whole even though
// an earlier entry could be made.
constexpr ControlTemplate kUnknownControls[] = {
    {"button", 3001, "&Run", 20, 60, 40, 16, kChild | ws::kTabStop},
    {"NoSuchClass", 3002, "", 80, 60, 40, 16, kChild},
};
constexpr DialogTemplate kUnknown{2, kPopupCaption, "Bad", "Helv",          8, 8,
                                  8, 180,           90,    kUnknownControls};

// The modal call reports failure as -1 and the modeless one as a null pointer. The log is checked
// after both, so neither attempt may have sent even an initialising message.
TEST_F(QtPlatformTest, UnknownClassFailsBothWaysOfCreating) {
    EXPECT_EQ(platform->DialogBox(kUnknown, nullptr, Recorder()), -1);
    EXPECT_EQ(platform->CreateDialog(kUnknown, nullptr, Recorder()), nullptr);
    EXPECT_TRUE(log.empty()) << "no message reaches a dialog that was never made";
}

TEST_F(QtPlatformTest, ControlsFollowTemplateOrderAndUnits) {
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    // The count is asserted before the loop because the loop indexes the dialog's controls by the
    // table's positions.
    ASSERT_EQ(dialog->Controls().size(), std::size(kControls));
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        EXPECT_EQ(dialog->Controls()[i].id, kControls[i].id);
    }
    // Expected pixels are worked out with the dialog's own scale instead of being written as
    // numbers, so the test does not depend on the size the font has on the machine.
    const qt::DialogUnitScale scale = dialog->Scale();
    const QRect edit = dialog->ControlWidget(3342)->geometry();
    EXPECT_EQ(edit, qt::DialogUnitsToPixels({40, 34, 60, 12}, scale));
    // Only the size is compared, as the template's position is not what is tested here.
    // QWidget::size() leaves out the window frame, so 180 x 90 units describe the client area.
    EXPECT_EQ(dialog->Window()->size(), qt::DialogUnitsToPixels({8, 8, 180, 90}, scale).size());
}

TEST_F(QtPlatformTest, IconTilesJoinIntoTheEmblem) {
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    const QPoint origin = dialog->ControlWidget(1201)->pos();
    // The template puts the tiles 18 units apart across and 19 down. Both distances must come to
    // 32 pixels, the width of a whole tile, or the picture would show a gap or an overlap.
    EXPECT_EQ(dialog->ControlWidget(1202)->pos(), origin + QPoint(32, 0));
    EXPECT_EQ(dialog->ControlWidget(1203)->pos(), origin + QPoint(0, 32));
    EXPECT_EQ(dialog->ControlWidget(1204)->pos(), origin + QPoint(32, 32));

    // The four tiles, drawn where they stand, give back one 50 x 37 picture: every pixel of
    // the emblem comes from exactly one tile, and nothing lies outside it.
    QImage joined(64, 64, QImage::Format_ARGB32);
    joined.fill(Qt::transparent);
    QPainter painter(&joined);
    for (int id : {1201, 1202, 1203, 1204}) {
        // Each tile is painted at its control's real position relative to the first tile, so an
        // error in the layout spoils the picture just as a wrongly cut tile would.
        painter.drawPixmap(dialog->ControlWidget(id)->pos() - origin, qt::IconPixmap(id));
    }
    painter.end();
    int opaqueOutside = 0;
    int opaqueInside = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Any alpha above zero counts as opaque here, so even a faint pixel beyond the 50 x 37
            // area fails the test.
            const bool opaque = qAlpha(joined.pixel(x, y)) != 0;
            (x < 50 && y < 37 ? opaqueInside : opaqueOutside) += opaque ? 1 : 0;
        }
    }
    EXPECT_EQ(opaqueOutside, 0);
    // More than 925 of the 1850 pixels must be set; without this an entirely empty picture would
    // pass the check for stray pixels.
    EXPECT_GT(opaqueInside, 50 * 37 / 2);
    // Columns run from 0 to 49, so x = 49 is the last one and lies in the right-hand tile 1202.
    // Row 35 in the next check lies below 32 and so in tile 1203.
    EXPECT_NE(qAlpha(joined.pixel(49, 24)), 0) << "the clock reaches the emblem's right edge";
    EXPECT_NE(qAlpha(joined.pixel(20, 35)), 0) << "the page's shadow reaches the bottom tiles";
}

// The tiles of one size put together as they are cut: tile i of the emblem at column i % 2 and
// row i / 2 of a grid of tiles.
QImage JoinedTiles(qreal ratio) {
    // A ratio of 2.0 gives tiles of 64 pixels and a joined picture of 128 x 128; 1.0 gives 32 and
    // 64 x 64.
    const int tile = qRound(32 * ratio);
    QImage joined(2 * tile, 2 * tile, QImage::Format_ARGB32);
    joined.fill(Qt::transparent);
    QPainter painter(&joined);
    for (int id : {1201, 1202, 1203, 1204}) {
        QImage image = qt::IconPixmap(id, ratio).toImage();
        EXPECT_EQ(image.size(), QSize(tile, tile)) << id;
        // The image keeps the pixmap's device pixel ratio. Left at 2.0, the painter would draw a
        // 64-pixel tile over only 32 pixels, so it is set back to 1.0 to copy pixel for pixel.
        image.setDevicePixelRatio(1.0);
        // The operators work from left to right: for 1204 the index is 3, so 3 % 2 * 64 and 3 / 2
        // * 64 both give 64, the lower right tile.
        painter.drawImage((id - 1201) % 2 * tile, (id - 1201) / 2 * tile, image);
    }
    return joined;
}

// The double-size tiles make the 100 x 74 emblem, and it is the small emblem's picture: brought
// down to 50 x 37 it differs from it only by the small one's own pixel rounding.
TEST_F(QtPlatformTest, DoubleSizeTilesJoinIntoTheSameEmblem) {
    const QImage twice = JoinedTiles(2.0);
    int opaqueOutside = 0;
    for (int y = 0; y < twice.height(); ++y) {
        for (int x = 0; x < twice.width(); ++x) {
            opaqueOutside += (x >= 100 || y >= 74) && qAlpha(twice.pixel(x, y)) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(opaqueOutside, 0);
    // These are the small emblem's edge checks at double size: column 99 is the last of 100 and
    // row 73 the last of 74.
    EXPECT_NE(qAlpha(twice.pixel(99, 48)), 0) << "the clock reaches the emblem's right edge";
    EXPECT_NE(qAlpha(twice.pixel(40, 73)), 0) << "the page's shadow reaches the bottom tiles";

    const QImage once = JoinedTiles(1.0);
    // Halving 128 x 128 gives 64 x 64, so pixel (x, y) of both pictures shows the same spot.
    // Smooth scaling blends neighbouring pixels, where fast scaling would simply drop some.
    const QImage halved = twice.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    long total = 0;
    for (int y = 0; y < 37; ++y) {
        for (int x = 0; x < 50; ++x) {
            const QRgb a = once.pixel(x, y);
            const QRgb b = halved.pixel(x, y);
            // The four channel differences are added up, which is why the average below divides by
            // 50 * 37 * 4 = 7400; the limit of 8.0 allows a total just under 59200.
            total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                     std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
        }
    }
    // 2.7 levels of 255 on average; the picture moved by one pixel gives 27.
    EXPECT_LT(static_cast<double>(total) / (50 * 37 * 4), 8.0);
}

// Edit 3341 comes first in the template and has the tab stop style, but it is disabled, so the
// focus passes on to 3342. In the second part the procedure answers false after setting the focus
// to 3002, and the default choice must not override it.
TEST_F(QtPlatformTest, InitDialogTrueFocusesFirstTabStopFalseKeepsTheProceduresChoice) {
    qt::QtDialog* first = Create(kDialog);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FocusedControl(), 3342) << "the disabled edit is no tab stop";
    first->Destroy();

    // Both settings have to be in place before Create, because the initialising message is
    // answered while the dialog is being made.
    initHandled = false;
    onInit = [](Dialog& dialog) { dialog.SetFocus(3002); };
    qt::QtDialog* second = Create(kDialog);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->FocusedControl(), 3002);
}

TEST_F(QtPlatformTest, TextsChecksAndCaps) {
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->SetItemText(3341, "/home/Ann/Report.TXT");
    EXPECT_EQ(dialog->GetItemText(3341, 260), "/home/Ann/Report.TXT");
    // The second argument caps the result in bytes, and a longer text is cut: the first 5 of
    // "/home/Ann/Report.TXT" are "/home".
    EXPECT_EQ(dialog->GetItemText(3341, 5), "/home");
    dialog->SetItemText(3343, "d\xC3\xA9j\xC3\xA0");  // "déjà"
    // The accented second letter takes bytes 1 and 2 in UTF-8. A cap of 2 would split it, so the
    // whole letter is left out and one byte comes back.
    EXPECT_EQ(dialog->GetItemText(3343, 2), "d") << "never half a character";
    EXPECT_EQ(dialog->GetItemText(9999, 10), "");
    // Control 3342 has the upper-case style, yet text set by the program keeps its letters.
    dialog->SetItemText(3342, "lower stays lower");
    EXPECT_EQ(dialog->GetItemText(3342, 100), "lower stays lower");
}

TEST_F(QtPlatformTest, ModalDialogReturnsWhatEndDialogGave) {
    // Ending the dialog while it is still being initialised must already make DialogBox return,
    // with no user action and with the value given.
    onInit = [](Dialog& dialog) { dialog.EndDialog(7); };
    EXPECT_EQ(platform->DialogBox(kDialog, nullptr, Recorder()), 7);

    // Cleared because the handler would otherwise end the second dialog at once with 7.
    onInit = nullptr;
    onCommand = [](Dialog& dialog, const Message& m) {
        if (m.command == 3002) {
            dialog.EndDialog(0);
        }
    };
    // DialogBox blocks until the dialog ends, so the click is queued beforehand and runs inside
    // the modal event loop. The button is found by its text, in which Qt keeps the ampersand.
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
            if (b->text() == QStringLiteral("&Exit")) {
                b->click();
            }
        }
    });
    EXPECT_EQ(platform->DialogBox(kDialog, nullptr, Recorder()), 0);
}

TEST_F(QtPlatformTest, ColoursOfTheAnswerReachEachControl) {
    onColour = [](const Message& m) {
        m.dc->backgroundMode = BackgroundMode::Transparent;
        // Colours are packed as 0x00BBGGRR: 0x00FF0000 is pure blue, checked below as (0, 0, 255),
        // and 0x00000080 is a dark red, (128, 0, 0).
        m.dc->textColour = m.controlId == 3221 ? 0x00FF0000 : 0x00000080;
        return Answer::WithBrush(Brush::LightGrey);
    };
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->SetClassBackground(Brush::LightGrey);
    // Grabbing paints the window into an image. Pixel (1, 1) lies above and to the left of the
    // first control, so it shows the dialog's own background.
    const QImage shot = dialog->Window()->grab().toImage();
    EXPECT_EQ(dialog->ControlWidget(3221)->palette().color(QPalette::WindowText),
              QColor(0, 0, 255));
    EXPECT_EQ(dialog->ControlWidget(3342)->palette().color(QPalette::Text), QColor(128, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(1, 1)), QColor(192, 192, 192));
    bool askedForDialog = false;
    for (const Message& m : log) {
        // A control id of 0 marks the colour question asked for the dialog itself and not for one
        // of its controls.
        askedForDialog = askedForDialog || (m.kind == Message::Kind::CtlColour && m.controlId == 0);
    }
    EXPECT_TRUE(askedForDialog);
}

TEST_F(QtPlatformTest, EveryDialogHasTheProgramIconAtEachSizeAndTheClassBackground) {
    qt::QtDialog* a = Create(kDialog);
    qt::QtDialog* b = Create(kDialog);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // An emblem tile is set as the icon through b, and a must still show the program's own
    // pictures at every size below.
    b->SetClassIcon(1202);
    // The sizes the window system is handed for the window's icon, each once.
    const QIcon icon = a->Window()->windowIcon();
    const QList<QSize> sizes{{16, 16}, {24, 24},   {32, 32},  {48, 48},
                             {64, 64}, {128, 128}, {256, 256}};
    EXPECT_EQ(icon.availableSizes(), sizes);
    for (const QSize& size : sizes) {
        const QImage shown = icon.pixmap(size).toImage();
        // The file's picture is converted to the format of the shown one, since images in
        // different formats can compare unequal although their pixels match.
        const QImage drawn = QImage(QStringLiteral(":/app/%1.png").arg(size.width()))
                                 .convertToFormat(shown.format());
        // The null check matters because two null images compare equal, so a missing resource
        // could otherwise pass.
        EXPECT_TRUE(!drawn.isNull() && shown == drawn) << size.width();
    }
    // The brush is set through one dialog and read back through the other: it belongs to the class
    // they share.
    a->SetClassBackground(Brush::LightGrey);
    EXPECT_EQ(b->ClassBackground(), Brush::LightGrey);
}

TEST_F(QtPlatformTest, CloseRequestBecomesTheChosenCommandOrNothing) {
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    // With no close command chosen, a request to close must send nothing and leave the dialog
    // alive; once 102 is set, the same request yields exactly one command.
    dialog->Window()->close();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(platform->IsWindow(dialog));
    dialog->SetCloseCommand(102);
    dialog->Window()->close();
    ASSERT_EQ(Commands().size(), 1U);
    EXPECT_EQ(Commands()[0].command, 102);
}

constexpr DialogTemplate kMinimizable{
    3, kPopupCaption | ws::kMinimizeBox, "Minimizable", "Helv", 8, 8, 8, 180, 90, kControls};

TEST_F(QtPlatformTest, WindowManagerMinimiseAndRestoreArriveAsSysCommands) {
    qt::QtDialog* dialog = Create(kMinimizable);
    ASSERT_NE(dialog, nullptr);
    // Changing the state on the Qt window, not through the dialog, stands for what a window
    // manager does on its own.
    dialog->Window()->setWindowState(Qt::WindowMinimized);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().kind, Message::Kind::SysCommand);
    EXPECT_EQ(log.back().sysCommand, SysCommand::Minimize);
    EXPECT_TRUE(dialog->IsMinimized());

    // With kNoSize the zero width and height are ignored and only the place changes. While
    // minimised, the dialog reports a small icon rectangle, here under 100 pixels wide; restored,
    // it is at least 100 again.
    dialog->SetWindowPos(InsertAfter::Unchanged, 8, 15, 0, 0, swp::kNoSize | swp::kNoZOrder);
    const Rect icon = dialog->WindowRect();
    EXPECT_EQ(icon.left, 8);
    EXPECT_EQ(icon.top, 15);
    EXPECT_LT(icon.right - icon.left, 100);

    dialog->Window()->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(log.back().sysCommand, SysCommand::Restore);
    EXPECT_FALSE(dialog->IsMinimized());
    EXPECT_GE(dialog->WindowRect().right - dialog->WindowRect().left, 100);
}

TEST_F(QtPlatformTest, WindowManagerMinimiseOfADialogWithoutMinimiseBoxIsUndone) {
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    // Creation has already logged messages, so the log is emptied to make any later entry a result
    // of the minimise.
    log.clear();
    dialog->Window()->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(log.empty()) << "no minimise command reaches the procedure";
    EXPECT_FALSE(dialog->IsMinimized());
    // The dialog never counts itself as minimised, but the Qt window may return to normal only
    // after some events have run, so this check waits.
    QTRY_VERIFY(!dialog->Window()->isMinimized());
    EXPECT_TRUE(dialog->IsVisible());
}

TEST_F(QtPlatformTest, TopmostChangesNeitherPlaceNorVisibility) {
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->SetWindowPos(InsertAfter::Top, 40, 50, 0, 0, swp::kNoSize | swp::kShowWindow);
    const Rect before = dialog->WindowRect();
    // The zeros passed for place and size are ignored thanks to kNoMove and kNoSize. Changing a
    // window's flags in Qt can hide it, so visibility and rectangle are checked after each switch.
    const unsigned keep = swp::kNoMove | swp::kNoSize | swp::kNoActivate | swp::kShowWindow;
    dialog->SetWindowPos(InsertAfter::Topmost, 0, 0, 0, 0, keep);
    EXPECT_TRUE(dialog->IsTopmost());
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(dialog->WindowRect(), before);
    dialog->SetWindowPos(InsertAfter::NoTopmost, 0, 0, 0, 0, keep);
    EXPECT_FALSE(dialog->IsTopmost());
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(dialog->WindowRect(), before);
}

TEST_F(QtPlatformTest, DroppedLocalFilesArriveAsOneReleasedList) {
    std::vector<std::string> paths;
    // Starting at -1 tells a handler that never ran from a drop with no files.
    int count = -1;
    onDrop = [&](FileDrop& drop) {
        count = drop.Count();
        for (int i = 0; i < drop.Count(); ++i) {
            paths.push_back(drop.Path(i, 4096));
        }
        // A path is given whole or not at all, unlike item text, which is cut to the cap.
        EXPECT_EQ(drop.Path(0, 3), "") << "a path that does not fit is not given";
        EXPECT_EQ(drop.Path(count, 4096), "");
        // Finish releases the list and the count falls to 0, so the paths have to be copied before
        // it.
        drop.Finish();
        EXPECT_EQ(drop.Count(), 0);
    };
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->AcceptFiles(true);
    QMimeData mime;
    // The web address is left out of the list, so three URLs give two paths in their original
    // order, with the space in the first name intact.
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                  QUrl(QStringLiteral("https://example.org/x")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/second"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog->Window(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog->Window(), &drop);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/second"}));
}

TEST_F(QtPlatformTest, RightButtonGivesTheClientPointEvenOverAStatic) {
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    QWidget* label = dialog->ControlWidget(3221);
    // The press goes to the native window, so Qt itself finds the label under the point. The
    // message must carry the point in the dialog's client area, not (3, 4) within the label.
    QTest::mousePress(dialog->Window()->windowHandle(), Qt::RightButton, Qt::NoModifier,
                      label->pos() + QPoint(3, 4));
    const auto click = std::find_if(log.begin(), log.end(), [](const Message& m) {
        return m.kind == Message::Kind::RightButtonDown;
    });
    ASSERT_NE(click, log.end());
    EXPECT_EQ(click->clientPoint, (Point{label->x() + 3, label->y() + 4}));
}

}  // namespace
}  // namespace zv::test
