// The one script that is open, and the commands that act on it as a whole: opening, saving, compiling and running.
// The editor runs nothing itself. It compiles in the host, and asks the host to run.
#pragma once

#include <kx/editor.h>

#include <optional>
#include <string>

#include "editor/model/ole_document.h"

namespace kx::editor {

class CKxeditApp;
class CKxeditView;

class CKxeditDoc final : public CKxOleDocument {
public:
    CKxeditDoc(CKxeditApp& app, CKxeditView& view);

    /// A new script that has not been touched. It cannot be saved, checked, run or given breakpoints.
    bool isPristine() const { return isPristine_; }
    bool isModified() const;
    void discardChanges();
    /// The path, or "Untitled".
    std::string name() const;
    std::string& scriptArguments() { return scriptArguments_; }

    /// These two ask nothing about changes that would be lost.
    void startNewScript();
    bool load(const std::string& path);

    bool save();
    bool saveAs();
    /// Asks about unsaved changes; false when the user wants to keep the script open.
    bool SaveModified();
    void editSummary();

    bool hasChangedOnDisk() const;
    void recordFileTime();

    void CheckScriptSyntax();
    /// `request` is KXRS_RUNNING, or a step, with which the run starts paused.
    void StartScript(int16_t request);
    void StopScript();
    void step(int16_t request);

    /// The host is about to run a script: says whether it may.
    bool PrepareScriptForRun(std::string_view runPath);
    /// Takes the error of the last compile or run from the host; false if it has none to give.
    bool fetchError();
    /// A compile's error has the full path of its source, and a run's the name of its module.
    void ShowScriptError(bool hasFullPath);

private:
    void warn(const std::string& message) override;
    bool confirm(TextId question) override;
    std::optional<std::string> askPassword(const std::string& author) override;
    void askForSummary(ScriptSummary& summary, const std::string& path) override;

    /// Without a path, it asks for one.
    bool DoSave(std::string path);
    bool saveAndCompile(const std::string& path);
    bool saveForRun();
    bool CompileScriptFile(bool showsError);
    uint32_t compileOptions() const;
    bool bringUpErrorSource(bool hasFullPath);

    CKxeditApp& app_;
    CKxeditView& view_;
    bool isPristine_ = true;
    std::optional<int64_t> fileTime_;
    std::string scriptArguments_;
    ErrorRecord error_{};
};

}  // namespace kx::editor
