// Lossless conversion between byte texts and QString.
#include "platform/qt/controls/text_bytes.h"

namespace zv::qt {
namespace {

// Turns byte texts into QString and back so that bytes which are not UTF-8 survive the round trip.
// BytesText has DecodeOne read one character at a time and, where that fails, stores a single byte
// as a lone low surrogate above this base. TextBytes turns such units back into bytes and sends
// the rest through AppendUtf8. Bytes below 0x80 always decode, so the escapes lie in U+DC80 to
// U+DCFF, the range TextBytes tests for.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at the start of bytes and its code point; 0 when none.
std::size_t DecodeOne(std::string_view bytes, char32_t& point) {
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Needs at least one byte, which the loop in BytesText ensures. On a result of 0, point may
    // hold a partial value and must not be used.
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length = 0;
    // The smallest code point that needs this length: C0 AF would give 0x2F, below 0x80, and is
    // refused.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, encoded surrogates and points past Unicode are not valid UTF-8.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace

QString BytesText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        char32_t point = 0;
        const std::size_t length = DecodeOne(bytes, point);
        if (length == 0) {
            text +=
                QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[0])));
            // Only one byte is given up, so a valid character right after it is still found: E2 41
            // becomes U+DCE2 and "A".
            bytes.remove_prefix(1);
            continue;
        }
        const char32_t one[] = {point};
        text += QString::fromUcs4(one, 1);
        bytes.remove_prefix(length);
    }
    return text;
}

std::string TextBytes(const QString& text, std::size_t cap) {
    std::string out;
    std::string one;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        one.clear();
        // Pairs must be tested before escapes, since the low half of a real pair can fall in the
        // escape range: U+1F480 is D83D DC80.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUtf8(one, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            one += static_cast<char>(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(one, 0xFFFD);
        } else {
            AppendUtf8(one, unit);
        }
        // The first character that does not fit ends the text, even if a later one would: "a€b"
        // with a cap of 3 gives "a".
        if (out.size() + one.size() > cap) {
            break;
        }
        out += one;
    }
    return out;
}

}  // namespace zv::qt
