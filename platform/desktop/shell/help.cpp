#include "platform/desktop/shell/help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/desktop/shell/qt_text.h"
#include "platform/files/paths.h"
#include "platform/files/whole_file.h"
#include "platform/process/installation.h"

namespace kx::platform {

namespace {

QString HelpPage(std::string_view file) {
    const QFileInfo named{QString::fromStdString(ResolveHostPath(file).text)};
    const QString extension = named.suffix().toLower();
    if (named.isFile() && (extension == "html" || extension == "htm")) return named.absoluteFilePath();
    return QDir::cleanPath(QString::fromStdString(InstalledPath("share/doc/kx/language-reference.html")));
}

/// Desktops drop the anchor when they open a local file, so the viewer gets a page that leads on to it.
QUrl Forwarded(const QUrl& target) {
    const QDir folder{QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/kx"};
    const QString page = folder.filePath("help.html");
    const QString contents = QString{"<!DOCTYPE html>\n<meta http-equiv=\"refresh\" content=\"0; url=%1\">\n"}.arg(
        target.toString(QUrl::FullyEncoded).toHtmlEscaped());
    const bool written = folder.mkpath(".") && !ReplaceFile(page.toStdString(), contents.toStdString());
    return written ? QUrl::fromLocalFile(page) : target;
}

}  // namespace

QUrl HelpUrl(std::string_view file, std::string_view keyword) {
    QUrl url = QUrl::fromLocalFile(HelpPage(file));
    if (!keyword.empty() && std::string_view{"$%&!#@"}.find(keyword.back()) != keyword.npos) keyword.remove_suffix(1);
    if (!keyword.empty()) url.setFragment(ToQString(keyword).toLower().replace(' ', '-'));
    return url;
}

bool ShowHelp(std::string_view file, std::string_view keyword) {
    const QUrl url = HelpUrl(file, keyword);
    return QFileInfo::exists(url.toLocalFile()) && QDesktopServices::openUrl(url.hasFragment() ? Forwarded(url) : url);
}

}  // namespace kx::platform
