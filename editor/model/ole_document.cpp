/*
 * Moves text between the edit control and a file, which is either a compound storage with summary
 * and source streams or plain text. Opening tries the storage first and takes the file as plain
 * text when that reports it is not compound; saving follows the format that the caller gives.
 * Results are gathered in locals, and the members that describe the document are assigned once the
 * steps that can fail are behind. The questions asked before a save rely on path_ and
 * wasLoadedAsScript_ describing the file last opened or saved.
 */
#include "editor/model/ole_document.h"

#include <kx/storage.h>

#include <cerrno>

#include "editor/model/script_paths.h"
#include "platform/text/code_page.h"

namespace kx::editor {
namespace {

using platform::Storage;
using platform::StorageError;
using platform::summary::TextLocation;

constexpr platform::Guid kScriptClass{KX_SCRIPT_CLASS_ID};

}  // namespace

// Complementing is its own inverse, so one function serves both reading and writing: 0x41 becomes
// 0xBE, and 0xBE becomes 0x41 again.
std::string CKxOleStream::coded(std::string bytes) const {
    if (complements_) {
        for (char& c : bytes) c = static_cast<char>(~c);
    }
    return bytes;
}

std::optional<std::string> CKxOleStream::read() const {
    const std::string* bytes = storage_.stream(name_);
    if (!bytes) return std::nullopt;
    return coded(*bytes);
}

void CKxOleStream::write(std::string bytes) {
    storage_.write(name_, coded(std::move(bytes)));
}

std::optional<LineEnds> LoadScriptText(Ledit& edit, std::string_view text) {
    const LineEnds ends = LineEndsOf(text);
    // The ends are worked out before this cut, as they record that a final end was there. Two
    // bytes go for CR LF and one for a lone CR or LF.
    if (ends.endsLastLine) text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
    if (!edit.load(text)) return std::nullopt;
    return ends;
}

std::string SaveScriptText(const Ledit& edit, LineEnds ends) {
    const std::string_view end = SpellingOf(ends.style);
    std::string text;
    for (int line = 0; line < edit.lineCount(); ++line) {
        text += edit.LEM_GETLINE(line);
        // Lines a and b with CR LF give "a\r\nb", and "a\r\nb\r\n" if the last line is to have an
        // end too.
        if (line + 1 < edit.lineCount() || ends.endsLastLine) text += end;
    }
    return text;
}

CKxOleDocument::CKxOleDocument(Ledit& edit, const EditorSettings& settings, std::string product)
    : edit_(edit), settings_(settings), product_(std::move(product)), summary_(settings.defaultAuthor, product_) {}

void CKxOleDocument::OnNewDocument() {
    edit_.LeditClear();
    path_.clear();
    summary_ = ScriptSummary{settings_.defaultAuthor, product_};
    lineEnds_ = {};
    format_ = FileFormat::Script;
    // True although nothing was loaded, so that the first save as a script does not ask about a
    // conversion.
    wasLoadedAsScript_ = true;
}

bool CKxOleDocument::OnOpenDocument(const std::string& path) {
    Storage storage;
    std::string plainText;
    const StorageError error = storage.open(path, Storage::Access::Read, &plainText);
    if (error == StorageError::None) return openScriptFile(path, storage);
    // NotCompound is no failure here but the sign of a plain file, whose contents are then in
    // plainText.
    if (error != StorageError::NotCompound) return ReportSaveLoadException(path, error, false);

    if (!takeText(path, plainText)) return false;
    summary_ = ScriptSummary{settings_.defaultAuthor, product_};
    // By its extension a plain file can count as a script, yet saving it as one still asks first,
    // because wasLoadedAsScript_ is false.
    format_ = HasScriptExtension(path) ? FileFormat::Script : FileFormat::TextOnly;
    wasLoadedAsScript_ = false;
    return true;
}

// The order matters: the text goes into the edit control after the class, password and version
// have been accepted, since takeText replaces what was there. The summary is stored last, because
// loading can still fail on too many lines.
bool CKxOleDocument::openScriptFile(const std::string& path, Storage& storage) {
    if (storage.classId() != kScriptClass) {
        warn(EditorText(TextId::UnrecognizedFormat));
        return false;
    }
    const std::string* summaryStream = storage.stream(KX_SUMMARY_STREAM);
    auto summary = summaryStream ? ScriptSummary::Read(*summaryStream) : std::nullopt;
    if (!summary) return ReportSaveLoadException(path, StorageError::Unreadable, false);
    if (!CheckPassword(*summary)) return false;

    const TextLocation location{summary->formatVersion()};
    if (location != TextLocation::Source && location != TextLocation::Contents) {
        warn(EditorText(location > TextLocation::Source ? TextId::NewerFormat : TextId::OlderFormat));
        return false;
    }
    const bool isCurrent = location == TextLocation::Source;
    const auto text = CKxOleStream{storage, isCurrent ? KX_SOURCE_STREAM : KX_CONTENTS_STREAM, isCurrent}.read();
    if (!text) return ReportSaveLoadException(path, StorageError::Unreadable, false);

    if (!takeText(path, *text)) return false;
    summary_ = std::move(*summary);
    format_ = FileFormat::Script;
    wasLoadedAsScript_ = true;
    return true;
}

bool CKxOleDocument::takeText(const std::string& path, std::string_view text) {
    const auto ends = LoadScriptText(edit_, text);
    if (!ends) return ReportSaveLoadException(path, StorageError::Unreadable, false);
    lineEnds_ = *ends;
    path_ = path;
    return true;
}

bool CKxOleDocument::CheckPassword(const ScriptSummary& summary) {
    if (!summary.isProtected()) return true;
    const std::string author = summary.text(platform::summary::kLastSavedBy);
    const auto typed = askPassword(author.empty() ? "Unknown author." : author);
    if (!typed) return false;

    const std::string password = summary.password(settings_.passwordShift);
    // An empty stored password is refused, even if the user typed nothing; otherwise two empty
    // strings would compare equal and open a protected script.
    if (!password.empty() && platform::EqualsIgnoringCase(*typed, password)) return true;
    warn(EditorText(TextId::IncorrectPassword));
    return false;
}

bool CKxOleDocument::OnSaveDocument(const std::string& path, FileFormat format) {
    edit_.closeTypingGroup();
    if (!(format == FileFormat::Script ? saveScriptFile(path) : saveText(path))) return false;
    path_ = path;
    format_ = format;
    wasLoadedAsScript_ = format == FileFormat::Script;
    edit_.setModified(false);
    return true;
}

bool CKxOleDocument::saveText(const std::string& path) {
    // Asks only if plain text would replace a script at its own path, taking the summary and
    // compiled modules with it. Saving under another name leaves that script as it is.
    if (path == path_ && wasLoadedAsScript_ && !confirm(TextId::OverwriteWithText)) return false;
    const std::error_code error = platform::ReplaceFile(path, SaveScriptText(edit_, lineEnds_));
    if (!error) return true;

    // The general reason stands unless a more exact one replaces it. EDQUOT is compared by value
    // because std::errc has no name for an exceeded quota.
    StorageError reason = StorageError::WriteFailed;
    if (error == std::errc::no_such_file_or_directory) reason = StorageError::NotFound;
    if (error == std::errc::permission_denied) reason = StorageError::AccessDenied;
    if (error == std::errc::no_space_on_device || error.value() == EDQUOT) reason = StorageError::DiskFull;
    return ReportSaveLoadException(path, reason, true);
}

bool CKxOleDocument::saveScriptFile(const std::string& path) {
    if (!wasLoadedAsScript_ && !confirm(TextId::ConvertToScript)) return false;

    Storage storage;
    // A copy, so that neither the user's answers nor what recordSave changes reaches summary_ if a
    // later step fails.
    ScriptSummary summary = summary_;
    const bool isOwnFile = path == path_ && wasLoadedAsScript_;
    // The document's own script is updated in place, which keeps the streams that are not
    // rewritten or removed below. Any other target is treated as not found and so created anew.
    StorageError error = isOwnFile ? storage.open(path, Storage::Access::Update) : StorageError::NotFound;
    const bool createsFile = error == StorageError::NotFound || error == StorageError::NotCompound;
    if (createsFile) {
        storage = {};
        if (settings_.promptsForSummary) askForSummary(summary, path);
        error = storage.create(path);
    }
    if (error != StorageError::None) return ReportSaveLoadException(path, error, true);

    summary.recordSave(createsFile, settings_.defaultAuthor, product_);
    const auto summaryStream = summary.write();
    if (!summaryStream) return ReportSaveLoadException(path, StorageError::WriteFailed, true);
    storage.write(KX_SUMMARY_STREAM, *summaryStream);
    CKxOleStream{storage, KX_SOURCE_STREAM, true}.write(SaveScriptText(edit_, lineEnds_));
    // This asks summary_, which still has the version that was loaded, and not the copy that went
    // through recordSave. The text now stands in the source stream, so the older stream would
    // remain as a second, outdated text.
    if (TextLocation{summary_.formatVersion()} == TextLocation::Contents) storage.remove(KX_CONTENTS_STREAM);
    // Should no compile follow (the host may have gone), the earlier text's modules must not be what runs next.
    for (const std::string& name : storage.streamNames()) {
        if (name.starts_with(KX_BINARY_STREAM_PREFIX)) storage.remove(name);
    }
    storage.setClassId(kScriptClass);

    error = storage.commit();
    if (error != StorageError::None) return ReportSaveLoadException(path, error, true);
    summary_ = std::move(summary);
    return true;
}

// An error without a message of its own, such as Unreadable, gets the general one for opening or
// saving.
bool CKxOleDocument::ReportSaveLoadException(const std::string& path, StorageError error, bool isSaving) {
    TextId message = isSaving ? TextId::SaveFailed : TextId::OpenFailed;
    if (error == StorageError::NotFound) message = TextId::FileNotFound;
    if (error == StorageError::AccessDenied || error == StorageError::InUse) {
        message = isSaving ? TextId::WriteDenied : TextId::ReadDenied;
    }
    if (error == StorageError::DiskFull) message = TextId::DiskFull;
    warn(EditorText(message, {path}));
    return false;
}

}  // namespace kx::editor
