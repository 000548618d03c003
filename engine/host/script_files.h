// Script files: compound files of our class that hold a script's text, its summary, and a compiled module for each
// host version. Everything here works on a storage in memory; whoever opened it commits it.
#pragma once

#include <optional>
#include <span>

#include "engine/host/storages.h"
#include "platform/docfile/summary_information.h"

namespace kx::host {

struct ClientRecord;

bool IsScriptStorage(const platform::Storage& storage);

/// Inverts every bit, which is how "Source" and the compiled streams are stored. It keeps nothing secret.
void Complement(std::span<char> bytes);

/// A script in memory, with the text in "Contents".
SharedStorage ImportText(std::string text);

/// Makes the empty storage of a text file a script file with that text.
Error ConvertFileToScript(ClientRecord& client, platform::Storage& storage, std::string text,
                          platform::summary::TextLocation location);

enum class BinaryStreams { Own, Others, All };
Error RemoveBinaryStreams(ClientRecord& client, platform::Storage& storage, BinaryStreams which);

/// The full native path of a script that a host names, with ".KXS" if its name has no extension; nothing for a bad or
/// over-long name. A script's own text goes through platform::ToHostPath first.
std::optional<std::string> NormalizeScriptPath(std::string_view name);

/// The folder of a full path, as a search path.
std::string CopyPathDirectory(std::string_view path);

/// Makes a folder an instance's source path or binary path while it lives.
class ScopedSearchPath {
public:
    enum Kind { Source, Binary };

    ScopedSearchPath(HMOX instance, Kind kind, const std::string& folder);
    ScopedSearchPath(const ScopedSearchPath&) = delete;
    ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;
    ~ScopedSearchPath() { set(previous_); }

private:
    void set(const std::string& path) const;

    HMOX instance_;
    Kind kind_;
    std::string previous_;
};

}  // namespace kx::host
