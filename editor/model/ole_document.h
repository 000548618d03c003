// Opens and saves the edit control's text, as a script file or as plain text.
//
// An open or a save that fails changes nothing: neither the file, nor the text, nor what the document knows of itself.
#pragma once

#include <optional>
#include <string>

#include "editor/model/editor_settings.h"
#include "editor/model/ledit.h"
#include "editor/model/line_ends.h"
#include "editor/model/script_summary.h"
#include "platform/docfile/storage.h"

namespace kx::editor {

/// A stream of a script file that holds text, with every byte complemented or as it is.
class CKxOleStream {
public:
    CKxOleStream(platform::Storage& storage, std::string_view name, bool complements)
        : storage_(storage), name_(name), complements_(complements) {}

    std::optional<std::string> read() const;
    void write(std::string bytes);

private:
    std::string coded(std::string bytes) const;

    platform::Storage& storage_;
    std::string_view name_;
    bool complements_;
};

/// Takes the place of the whole text, and gives the line ends that it had; nothing, with nothing changed, for a text
/// of too many lines. A final line end starts no further line: it is kept among the line ends instead.
std::optional<LineEnds> LoadScriptText(Ledit& edit, std::string_view text);
/// Every line, with the line ends given.
std::string SaveScriptText(const Ledit& edit, LineEnds ends);
/// What a syntax check compiles: the same bytes that a save would store.
inline std::string BuildCompileBuffer(const Ledit& edit, LineEnds ends) {
    return SaveScriptText(edit, ends);
}

enum class FileFormat { Script, TextOnly };

class CKxOleDocument {
public:
    /// `product` is the host's name.
    CKxOleDocument(Ledit& edit, const EditorSettings& settings, std::string product);

    /// Canonical; empty for a script that has never been saved.
    const std::string& path() const { return path_; }
    /// Only a script can be checked, compiled, run and debugged.
    bool isScript() const { return format_ == FileFormat::Script; }
    FileFormat format() const { return format_; }
    /// False for plain text, even if its name makes it a script.
    bool wasLoadedAsScript() const { return wasLoadedAsScript_; }
    ScriptSummary& summary() { return summary_; }
    /// Those of the file last opened, which every save keeps; a new script's are CR LF.
    LineEnds lineEnds() const { return lineEnds_; }

    void OnNewDocument();
    /// These tell the user why they fail.
    bool OnOpenDocument(const std::string& path);
    bool OnSaveDocument(const std::string& path, FileFormat format);

protected:
    ~CKxOleDocument() = default;

    virtual void warn(const std::string& message) = 0;
    virtual bool confirm(TextId question) = 0;
    /// Nothing when the user cancels.
    virtual std::optional<std::string> askPassword(const std::string& author) = 0;
    virtual void askForSummary(ScriptSummary& summary, const std::string& path) = 0;

private:
    bool openScriptFile(const std::string& path, platform::Storage& storage);
    bool takeText(const std::string& path, std::string_view text);
    bool CheckPassword(const ScriptSummary& summary);
    bool saveText(const std::string& path);
    bool saveScriptFile(const std::string& path);
    /// Always false, for the caller to return.
    bool ReportSaveLoadException(const std::string& path, platform::StorageError error, bool isSaving);

    Ledit& edit_;
    const EditorSettings& settings_;
    std::string product_;
    std::string path_;
    ScriptSummary summary_;
    LineEnds lineEnds_;
    FileFormat format_ = FileFormat::Script;
    bool wasLoadedAsScript_ = true;
};

}  // namespace kx::editor
