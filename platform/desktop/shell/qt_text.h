// Script text in Qt's windows and on its clipboard.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kx::platform {

/// Script text going out. Like `ToUtf8`, it takes well-formed UTF-8 for what it is.
QString ToQString(std::string_view text);

/// One character for each byte, for a view whose columns must be the text's.
QString ToQStringByBytes(std::string_view text);

/// Text coming in, with '?' for each character that the code page lacks.
std::string FromQString(const QString& text);

/// The same as `ToQString` and `FromQString` for lines, which end with CR LF in script text and with LF in Qt.
QString LinesToQString(std::string_view text);
std::string LinesFromQString(const QString& text);

}  // namespace kx::platform
