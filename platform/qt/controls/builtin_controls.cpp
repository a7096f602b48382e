// The built-in control classes.
#include "platform/qt/controls/builtin_controls.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "platform/qt/controls/dialog_edit.h"
#include "platform/qt/controls/icons.h"
#include "platform/qt/controls/text_bytes.h"

namespace zv::qt {
// Drops each '&' that has a character after it and copies that character unread, so "&Open" gives
// "Open" and "A && B" gives "A & B". A '&' at the very end has nothing to mark and stays.
QString WithoutPrefixes(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

bool ShowsAmpersands(const ControlTemplate& control) {
    return control.className == "static" && (control.style & ss::kNoPrefix) != 0;
}

namespace {

// The number in a text such as "#12", read digit by digit as 1, then 12. Zero stands for a text of
// any other form.
int IconNumberOf(std::string_view text) {
    if (text.size() < 2 || text[0] != '#') {
        return 0;
    }
    int number = 0;
    for (char c : text.substr(1)) {
        // The bound is tested before a digit is added, so the result never passes 999999 and
        // cannot overflow; the seventh digit of "#1000000" yields 0.
        if (c < '0' || c > '9' || number > 99999) {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

// The low four bits hold one kind, not separate flags, so they are compared whole. A kind not
// handled here gives nullptr.
QWidget* CreateButton(QWidget* parent, const ControlTemplate& control) {
    const std::uint32_t kind = control.style & 0xF;
    if (kind == bs::kPushButton || kind == bs::kDefPushButton) {
        auto* button = new DialogPushButton(parent);
        button->setDefault(kind == bs::kDefPushButton);
        return button;
    }
    if (kind == bs::kCheckBox) {
        return new ProgramCheckedBox(parent);
    }
    return nullptr;
}

QWidget* CreateStatic(QWidget* parent, const ControlTemplate& control) {
    const std::uint32_t kind = control.style & 0xF;
    if (kind == ss::kIcon) {
        const int number = IconNumberOf(control.text);
        if (IconPixmap(number).isNull()) {
            return nullptr;
        }
        return new IconLabel(parent, number);
    }
    auto* label = new QLabel(parent);
    // QLabel would otherwise guess the format and render text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const Qt::Alignment horizontal = kind == ss::kCenter  ? Qt::AlignHCenter
                                     : kind == ss::kRight ? Qt::AlignRight
                                                          : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    return label;
}

QWidget* CreateEdit(QWidget* parent, const ControlTemplate& control) {
    auto* edit = new DialogEdit(parent, (control.style & es::kUpperCase) != 0);
    edit->setAlignment((control.style & es::kCenter) ? Qt::AlignHCenter : Qt::AlignLeft);
    edit->setFrame((control.style & ws::kBorder) != 0);
    return edit;
}

}  // namespace

bool IsBuiltinClass(std::string_view className) {
    return className == "button" || className == "edit" || className == "static";
}

// Null for an unknown class, but also for a button kind or icon number that cannot be made, so
// callers must check even after IsBuiltinClass. The control's text is left to SetControlText.
QWidget* CreateBuiltinControl(QWidget* parent, const ControlTemplate& control) {
    if (control.className == "button") {
        return CreateButton(parent, control);
    }
    if (control.className == "edit") {
        return CreateEdit(parent, control);
    }
    if (control.className == "static") {
        return CreateStatic(parent, control);
    }
    return nullptr;
}

// The text as given, '&' included, also goes into zvText, because a label may show it stripped. A
// label's zvNoPrefix property is read here, so it must be set before this call.
void SetControlText(QWidget* control, std::string_view text) {
    // A file name in a field must come back byte for byte, valid UTF-8 or not.
    const QString value = BytesText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(value);
        // Mnemonics are the dialog manager's, with or without Alt; a Qt shortcut would take
        // Alt+letter before the accelerators and the dialog could see it.
        button->setShortcut(QKeySequence());
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        // QLabel::setText would discard the pixmap, so an icon's text is only recorded in zvText.
        if (label->pixmap().isNull()) {
            const bool noPrefix = (label->property("zvNoPrefix").toBool());
            label->setText(noPrefix ? value : WithoutPrefixes(value));
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
        edit->setCursorPosition(0);
    } else {
        control->setWindowTitle(value);
    }
    control->setProperty("zvText", value);
}

// Typing does not update zvText, so an edit is asked for its live text.
QString ControlText(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    return control->property("zvText").toString();
}

// The upper-cased character after the first single '&', or a null QChar without one: "A && &b"
// gives 'B'.
QChar MnemonicOf(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                return QChar(text[i + 1]).toUpper();
            }
            // Steps over the pair's second '&', or "&&x" would yield 'X'.
            ++i;
        }
    }
    return QChar();
}

ProgramCheckedBox::ProgramCheckedBox(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
}

// Measured with the mnemonic flag so that a prefix '&' adds no width; the style then adds room for
// the indicator.
QSize ProgramCheckedBox::sizeHint() const {
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option,
                                     fontMetrics().size(Qt::TextShowMnemonic, text()), this);
}

void ProgramCheckedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    // initFrom knows only the widget's general state, so checked and pressed are added by hand.
    option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (isDown()) {
        option.state |= QStyle::State_Sunken;
    }
    style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
}

void DialogPushButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The heavy border alone tells the default button, and the dotted mark alone the focus: a
    // style's own marks for either would sit where the border is drawn, or look alike.
    option.features &= ~QStyleOptionButton::DefaultButton;
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setBrush(Qt::NoBrush);
    if (hasFocus()) {
        PaintFocusMark(painter, option);
    }
    if (isDefault()) {
        painter.setPen(QPen(QColor(0, 0, 0), 1));
        for (int ring = 0; ring < kHeavyBorder; ++ring) {
            // A one-pixel outline reaches one pixel past the rectangle's width and height, hence
            // the extra -1. On a 75 by 23 button, ring 0 covers columns 0 to 74 and ring 1 columns
            // 1 to 73.
            painter.drawRect(rect().adjusted(ring, ring, -1 - ring, -1 - ring));
        }
    }
}

// A dotted frame around the label, inside the face, clear of the heavy border.
void DialogPushButton::PaintFocusMark(QPainter& painter, const QStyleOptionButton& option) const {
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QRect inside =
        rect().adjusted(kFocusInset, kFocusInset, -1 - kFocusInset, -1 - kFocusInset);
    // With the outline's extra pixel, the mark clears the label by three pixels at each side and
    // one above and below.
    QRect mark = painter.fontMetrics()
                     .boundingRect(contents, Qt::AlignCenter | Qt::TextShowMnemonic, text())
                     .adjusted(-3, -1, 2, 0);
    // A label too long for the face would otherwise push the mark onto the border.
    mark = mark.intersected(inside);
    QPen dots(palette().color(QPalette::ButtonText), 0);
    dots.setDashPattern({1.0, 1.0});
    painter.setPen(dots);
    painter.drawRect(mark);
}

}  // namespace zv::qt
