#include "engine/compiler/front/source_input.h"

#include <algorithm>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/core/instance/instance.h"
#include "engine/core/modules/buffered_file.h"
#include "engine/core/modules/file_system.h"
#include "platform/files/paths.h"
#include "platform/text/line_ends.h"

namespace kx::compiler {

namespace {

constexpr size_t kMaxIncludeDepth = 8;
constexpr const char* kDefaultExtensions[] = {"MOX"};

/// Appends the next block of the file to `text`, and says whether more may follow.
bool ReadSourceBlock(BufferedFile& file, std::string& text) {
    constexpr size_t kBlockSize = 16 * 1024;
    const size_t start = text.size();
    text.resize(start + kBlockSize);
    const size_t count = file.read(text.data() + start, kBlockSize);
    const size_t length = std::min(count, std::string_view{text.data() + start, count}.find(kEndOfText));
    text.resize(start + length);
    return length == kBlockSize;
}

}  // namespace

Error SourceInput::OpenSourceFile(const char* path) {
    Diagnostics& diagnostics = parser_.diagnostics;
    const std::string name = path != nullptr ? path : "";
    diagnostics.place = {name, 1};

    std::string found;
    if (const Error error = path != nullptr ? find(name, {}, found) : Error::BadFileName; Failed(error)) {
        diagnostics.report(error, name);
        return error;
    }
    BufferedFile file{parser_.instance};
    if (!file.open(found.c_str())) {
        diagnostics.report(file.openFailure(Error::FileNotFound), name);
        return file.openFailure(Error::BadFileName);
    }
    enter(file, name);
    return Error::None;
}

void SourceInput::OpenIncludeFile(std::string_view name) {
    Diagnostics& diagnostics = parser_.diagnostics;
    if (includes_.size() == kMaxIncludeDepth) diagnostics.fatal(Error::IncludesTooDeep, kMaxIncludeDepth);
    if (name.empty()) diagnostics.fatal(Error::BadFileName);

    // The file system takes names as a host writes them, and the name is spelt as the module is.
    const std::optional<std::string> written = platform::ToHostPath(name, encoding_);
    if (!written) diagnostics.fatal(Error::FileNotFound, name);
    std::string found;
    if (const Error error = find(*written, parser_.instance.paths.source, found); Failed(error)) {
        diagnostics.fatal(error, name);
    }
    BufferedFile file{parser_.instance};
    if (!file.open(found.c_str())) {
        if (file.openFailure(Error::None) == Error::OutOfMemory) throw std::bad_alloc{};
        diagnostics.report(Error::CannotOpenInclude, platform::IncomingText(found, fileEncoding_));
        throw RaisedError{Error::FileSystem};
    }
    includes_.push_back({cursor, diagnostics.place.name, diagnostics.place.line, fileEncoding_});
    parser_.declarations.includeUsed = true;
    enter(file, name);
}

bool SourceInput::ScannerWrap() {
    if (includes_.empty()) return false;
    IncludeRecord& including = includes_.back();
    cursor = including.cursor;
    fileEncoding_ = including.encoding;
    parser_.diagnostics.setFileEncoding(fileEncoding_);
    parser_.diagnostics.place = {std::move(including.name), including.line};
    includes_.pop_back();
    return true;
}

int SourceInput::sourceLine() const {
    return includes_.empty() ? parser_.diagnostics.place.line : includes_.front().line;
}

Error SourceInput::find(const std::string& name, const std::string& directories, std::string& path) const {
    const uint16_t places = MOX_SEARCH_CURRENT_DIRECTORY | (directories.empty() ? 0 : MOX_SEARCH_LIST);
    return parser_.instance.state<FileSystem>().find(places, directories, name, kDefaultExtensions, path);
}

void SourceInput::enter(BufferedFile& file, std::string_view name) {
    std::string& text = texts_.emplace_front("\n");
    // Room that is never touched costs nothing, while each doubling of a long text would copy it to fresh pages.
    constexpr size_t kRoomForLongText = 1 << 20;
    while (ReadSourceBlock(file, text)) text.reserve(kRoomForLongText);
    // The part that did arrive might compile, and be taken for the whole script.
    if (file.hasFailed()) parser_.diagnostics.fatal(Error::PathFileAccess, name);

    platform::NormaliseLineEnds(text);
    const platform::ScriptEncoding own = platform::EncodingOfSource(text);
    if (includes_.empty()) {
        // The module's encoding is its source's.
        encoding_ = own;
        parser_.diagnostics.setTextEncoding(encoding_);
    } else if (own != encoding_) {
        // An include is read in its own encoding and spelt in the module's, literals, names and comments alike, so
        // that its text reads as it was written.
        text = platform::TextInEncoding(text, own, encoding_);
    }
    fileEncoding_ = encoding_;
    parser_.diagnostics.setFileEncoding(fileEncoding_);
    text += kEndOfText;
    cursor = text.data() + 1;
    parser_.diagnostics.place = {std::string{name}, 1};
}

}  // namespace kx::compiler
