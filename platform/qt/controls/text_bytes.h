// Program texts are bytes (mostly UTF-8, file names any bytes); Qt's are UTF-16. These turn one
// into the other without losing a byte.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zv::qt {

// Valid UTF-8 decodes as usual; each byte of an invalid sequence becomes the lone surrogate
// U+DC00 + byte, which no valid text contains, so the byte comes back from TextBytes.
QString BytesText(std::string_view bytes);
// The inverse of BytesText, also for text edited since; at most cap bytes, cut only between
// characters. A lone surrogate that stands for no byte becomes U+FFFD.
std::string TextBytes(const QString& text, std::size_t cap = std::string::npos);

}  // namespace zv::qt
