// The text that the scanner reads: the source, and the include files within it.
// A file is read whole when it is opened. Its line ends become LF, and kEndOfText follows its last character and occurs
// nowhere else, so the scanner can look ahead without counting. Every text stays in place until the compile ends.
#pragma once

#include <forward_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/values/errors.h"
#include "platform/text/utf8.h"

namespace kx {
class BufferedFile;
}

namespace kx::compiler {

class moxParser;

/// Ctrl-Z, which also ends a file early.
inline constexpr char kEndOfText = '\x1A';

class SourceInput {
public:
    explicit SourceInput(moxParser& parser) : parser_(parser) {}

    /// A failure is reported as well as returned.
    Error OpenSourceFile(const char* path);

    /// Goes on in the include file `name` until it ends, and then at `cursor` again. A failure ends the compile.
    void OpenIncludeFile(std::string_view name);

    /// Returns from the end of an include file. False at the end of the source itself.
    bool ScannerWrap();

    /// The current line of the source, which in an include file is the line that included it.
    int sourceLine() const;

    /// The module's: that of its source (platform::EncodingOfSource).
    platform::ScriptEncoding encoding() const { return encoding_; }

    /// That of the text being read, which decides how its characters read. An include file is read in the module's,
    /// into which its text is converted.
    platform::ScriptEncoding fileEncoding() const { return fileEncoding_; }

    /// The next character. An LF stands before the first of each file.
    const char* cursor = nullptr;

private:
    /// Where reading goes on in the including file.
    struct IncludeRecord {
        const char* cursor;
        std::string name;
        int line;
        platform::ScriptEncoding encoding;
    };

    Error find(const std::string& name, const std::string& directories, std::string& path) const;
    void enter(BufferedFile& file, std::string_view name);

    moxParser& parser_;
    std::forward_list<std::string> texts_;
    std::vector<IncludeRecord> includes_;
    platform::ScriptEncoding encoding_ = platform::ScriptEncoding::Utf8;
    platform::ScriptEncoding fileEncoding_ = platform::ScriptEncoding::Utf8;
};

}  // namespace kx::compiler
