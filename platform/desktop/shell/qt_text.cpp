#include "platform/desktop/shell/qt_text.h"

#include "platform/text/utf8.h"

namespace kx::platform {

QString ToQString(std::string_view text) {
    return QString::fromStdString(ToUtf8(text));
}

QString ToQStringByBytes(std::string_view text) {
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text) result.append(QChar{ToUnicode(c)});
    return result;
}

std::string FromQString(const QString& text) {
    return FromUtf8(text.toStdString());
}

QString LinesToQString(std::string_view text) {
    return ToQString(text).replace("\r\n", "\n");
}

std::string LinesFromQString(const QString& text) {
    return FromQString(QString{text}.replace("\r\n", "\n").replace('\n', "\r\n"));
}

}  // namespace kx::platform
