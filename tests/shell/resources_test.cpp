// The resource tables: mnemonics, templates, string table and accelerator keys agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "resources/accelerators.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "resources/templates.h"

namespace zv::test {
namespace {

// The mnemonic letters of a text: "&x" marks x, "&&" is a plain ampersand.
std::string Mnemonics(std::string_view text) {
    std::string letters;
    // Stops one short of the end, since a last ampersand has no letter to mark. Adding 1 to i,
    // instead of taking 1 from size(), keeps an empty text from wrapping round.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') {
            continue;
        }
        if (text[i + 1] != '&') {
            // Lower case makes "&R" and "&r" count as the same letter. tolower is undefined for
            // negative values, hence the cast to unsigned char.
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
        // Steps over the character just looked at. Otherwise the second ampersand of "&&x" would
        // be taken to mark x.
        ++i;
    }
    return letters;
}

bool ShowsPrefix(const ControlTemplate& control) {
    // A static control with the no-prefix style draws its ampersands as they are, so its text has
    // no mnemonics to count.
    return !(control.className == "static" && (control.style & ss::kNoPrefix));
}

// Gives the first letter met a second time, or an empty string if all differ: "abca" gives "a". As
// a string, the letter shows up in the message of a failed comparison.
std::string DuplicateIn(const std::string& letters) {
    std::set<char> seen;
    for (char c : letters) {
        if (!seen.insert(c).second) {
            return std::string(1, c);
        }
    }
    return {};
}

TEST(Mnemonics, NoDialogAndNotTheOptionsMenuRepeatsALetter) {
    for (const DialogTemplate* dialog : {&kIntroTemplate, &kAboutTemplate, &kMainTemplate}) {
        // Collected afresh for each dialog, so different dialogs may use the same letter.
        std::string letters;
        for (const ControlTemplate& control : dialog->controls) {
            if (ShowsPrefix(control)) {
                letters += Mnemonics(control.text);
            }
        }
        EXPECT_EQ(DuplicateIn(letters), "") << "dialog " << dialog->id;
        // With no letters at all the check for duplicates would pass without having tested
        // anything.
        EXPECT_FALSE(letters.empty()) << "dialog " << dialog->id;
    }
    std::string menuLetters;
    for (int id = ids::kStrAbout; id <= ids::kStrStampSave; ++id) {
        // A missing string adds no letter, and the total of 9 below then comes up short.
        menuLetters += Mnemonics(FindString(id).value_or(""));
    }
    EXPECT_EQ(menuLetters.size(), 9u);
    EXPECT_EQ(DuplicateIn(menuLetters), "");
}

TEST(Mnemonics, DoubledAmpersandIsNone) {
    EXPECT_EQ(Mnemonics("or drag && drop"), "");
    EXPECT_EQ(Mnemonics("&Re-stamp"), "r");
    EXPECT_EQ(Mnemonics("e&Xit\tAlt+F4"), "x");
}

TEST(Templates, AreFoundByNumberOnly) {
    for (int id : {ids::kIntroDialog, ids::kAboutDialog, ids::kMainDialog}) {
        // An ASSERT, since the next line follows the pointer.
        ASSERT_NE(FindDialogTemplate(id), nullptr);
        EXPECT_EQ(FindDialogTemplate(id)->id, id);
    }
    // A number without a template gives null, not the nearest dialog.
    EXPECT_EQ(FindDialogTemplate(2000), nullptr);
    EXPECT_EQ(FindDialogTemplate(2004), nullptr);
}

TEST(Templates, EachHasOneDefaultButtonNumbered3001AndUniqueControlNumbers) {
    for (const DialogTemplate* dialog : {&kIntroTemplate, &kAboutTemplate, &kMainTemplate}) {
        std::set<int> numbers;
        int defaults = 0;
        for (const ControlTemplate& control : dialog->controls) {
            // Many controls may share kUnnumbered, so it is left out of the check for repeats.
            if (control.id != kUnnumbered) {
                EXPECT_TRUE(numbers.insert(control.id).second)
                    << dialog->id << " repeats " << control.id;
            }
            // The low four bits of a button's style are a type number, not flags, so they are
            // compared as a whole. A default push button is 1, and testing that bit alone would
            // also match an automatic check box, which is 3.
            if (control.className == "button" && (control.style & 0xF) == bs::kDefPushButton) {
                ++defaults;
                EXPECT_EQ(control.id, ids::kRestampButton);
            }
            // The right and bottom edges may touch the dialog's own but not pass them.
            EXPECT_LE(control.x + control.cx, dialog->cx) << dialog->id << "/" << control.id;
            EXPECT_LE(control.y + control.cy, dialog->cy) << dialog->id << "/" << control.id;
        }
        EXPECT_EQ(defaults, 1) << dialog->id;
    }
}

// The four tiles join into the emblem: 1202 right of 1201, 1203 and 1204 below them.
TEST(Templates, EmblemTilesJoin) {
    for (const DialogTemplate* dialog : {&kIntroTemplate, &kAboutTemplate, &kMainTemplate}) {
        std::map<int, const ControlTemplate*> tile;
        for (const ControlTemplate& control : dialog->controls) {
            if (control.id >= ids::kIconTopLeft && control.id <= ids::kIconBottomRight) {
                tile[control.id] = &control;
                EXPECT_EQ(control.style & 0xF, ss::kIcon);
                // A text of "#" and a number names an icon resource by its number, here the
                // control's own: "#1201" for control 1201.
                EXPECT_EQ(control.text, "#" + std::to_string(control.id));
            }
        }
        // Must stop here if a tile is missing: tile[...] would add a null pointer for it, and the
        // lines below would follow it.
        ASSERT_EQ(tile.size(), 4u) << dialog->id;
        EXPECT_EQ(tile[1202]->x, tile[1201]->x + 18);
        EXPECT_EQ(tile[1204]->x, tile[1203]->x + 18);
        EXPECT_EQ(tile[1203]->x, tile[1201]->x);
        EXPECT_EQ(tile[1202]->y, tile[1201]->y);
        EXPECT_EQ(tile[1204]->y, tile[1203]->y);
        // Across, the distance is exactly 18; down, it is at least 18, so the rows may stand
        // further apart.
        EXPECT_GE(tile[1203]->y, tile[1201]->y + 18);
    }
}

TEST(Templates, SecondWarningStandsUnderTheFirstInTheSameStyle) {
    const ControlTemplate* first = nullptr;
    const ControlTemplate* second = nullptr;
    for (const ControlTemplate& control : kIntroTemplate.controls) {
        if (control.id == ids::kFirstWarning) {
            first = &control;
        } else if (control.id == ids::kSecondWarning) {
            second = &control;
        }
    }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->style, first->style);
    EXPECT_EQ(second->x, first->x);
    EXPECT_EQ(second->cx, first->cx);
    // The second warning may begin right where the first ends, but must not overlap it.
    EXPECT_GE(second->y, first->y + first->cy);
    EXPECT_LE(second->y + second->cy, 158) << "above the buttons";
}

// The upper-case style folds only what the user types, so the Target field keeps the template's
// style and still shows a path in its own case (the keyboard tests of the Qt layer show that).
TEST(Templates, TheFieldsShareTheTargetFieldsStyles) {
    // Stays 0 if the field is not found, and the two checks after the loop then fail.
    std::uint32_t target = 0;
    for (const ControlTemplate& control : kMainTemplate.controls) {
        if (control.id == ids::kTargetField) {
            target = control.style;
        }
    }
    EXPECT_NE(target & es::kUpperCase, 0u);
    EXPECT_NE(target & ws::kDisabled, 0u);
    for (const ControlTemplate& control : kMainTemplate.controls) {
        if (control.id == ids::kCurrentDateField || control.id == ids::kCurrentTimeField) {
            EXPECT_EQ(control.style, target) << control.id;
        }
        if (control.id == ids::kNewDateField || control.id == ids::kNewTimeField) {
            // The fields for the new date and time differ from the Target field in one bit only:
            // they are enabled.
            EXPECT_EQ(control.style, target & ~ws::kDisabled) << control.id;
        }
    }
}

TEST(Strings, TheTableHoldsExactly5001To5009) {
    for (int id = 5001; id <= 5009; ++id) {
        EXPECT_TRUE(FindString(id).has_value()) << id;
    }
    EXPECT_FALSE(FindString(5000).has_value());
    EXPECT_FALSE(FindString(5010).has_value());
}

// "Ctrl+F10" -> F10 with Ctrl.
AcceleratorEntry ParseHint(std::string_view hint, int command) {
    // Stays so for a hint without a prefix, such as "F10".
    unsigned modifiers = AcceleratorEntry::kNone;
    if (hint.starts_with("Ctrl+")) {
        modifiers = AcceleratorEntry::kCtrl;
        hint.remove_prefix(5);
    } else if (hint.starts_with("Alt+")) {
        modifiers = AcceleratorEntry::kAlt;
        hint.remove_prefix(4);
    }
    // Drops the "F" and counts on from kF1, as the codes of the function keys follow one another:
    // "F10" gives kF1 + 9. stoi throws if no number follows the first character.
    return {kF1 + std::stoi(std::string(hint.substr(1))) - 1, modifiers, command};
}

bool HasEntry(std::span<const AcceleratorEntry> table, AcceleratorEntry wanted) {
    // Key, modifiers and command must all match in one entry; an empty table gives false.
    return std::any_of(table.begin(), table.end(), [&](const AcceleratorEntry& e) {
        return e.key == wanted.key && e.modifiers == wanted.modifiers &&
               e.command == wanted.command;
    });
}

// Each menu item's key hint and Ctrl with its mnemonic letter are keys of table 100.
TEST(Accelerators, EveryMenuItemHasItsHintKeyAndCtrlWithItsMnemonic) {
    const auto table = FindAcceleratorTable(ids::kAcceleratorTable);
    ASSERT_EQ(table.size(), 20u);
    // From string number to command number. It has to be written out, since the two do not run in
    // step: 5001 belongs to 107, but 5002 to 101.
    const std::map<int, int> commandOf{{5001, 107}, {5002, 101}, {5003, 102},
                                       {5004, 103}, {5005, 104}, {5006, 105},
                                       {5007, 106}, {5008, 108}, {5009, 109}};
    for (const auto& [stringId, command] : commandOf) {
        const std::string_view text = *FindString(stringId);
        // The hint is what follows the tab: "e&Xit\tAlt+F4" gives "Alt+F4".
        const std::string_view hint = text.substr(text.find('\t') + 1);
        EXPECT_TRUE(HasEntry(table, ParseHint(hint, command))) << text;
        // Letter keys stand in the table as capitals, while Mnemonics returns small letters.
        const char letter = static_cast<char>(std::toupper(Mnemonics(text)[0]));
        EXPECT_TRUE(HasEntry(table, {letter, AcceleratorEntry::kCtrl, command})) << text;
    }
    // Command 101 has these two keys besides its menu item's. With two for each of the nine items
    // they add up to the 20 entries counted above.
    for (AcceleratorEntry help : {AcceleratorEntry{kF1, AcceleratorEntry::kAlt, 101},
                                  AcceleratorEntry{kF1, AcceleratorEntry::kCtrl, 101}}) {
        EXPECT_TRUE(HasEntry(table, help));
    }
}

TEST(Accelerators, NoKeyIsListedTwiceNoneUsesShiftAndOtherTablesAreEmpty) {
    // Key and modifiers count together, so F1 with Alt and F1 with Ctrl are different keys.
    std::set<std::pair<int, unsigned>> keys;
    for (const AcceleratorEntry& entry : FindAcceleratorTable(ids::kAcceleratorTable)) {
        EXPECT_TRUE(keys.insert({entry.key, entry.modifiers}).second) << entry.key;
        EXPECT_EQ(entry.modifiers & AcceleratorEntry::kShift, 0u);
    }
    EXPECT_TRUE(FindAcceleratorTable(0).empty());
    // An unknown table number gives an empty table; 101 is a command in table 100, not a table.
    EXPECT_TRUE(FindAcceleratorTable(101).empty());
}

}  // namespace
}  // namespace zv::test
