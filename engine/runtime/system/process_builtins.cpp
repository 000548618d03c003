/*
 * Starts programs for scripts, looks up environment variables, drains the message queue and rings
 * the terminal's bell. A command goes through SplitCommand to StartProgram, which makes its first
 * word the program and the rest its arguments; when the start fails, the errno it leaves chooses
 * the error that shell raises. The environment is read afresh from environ on each call: names are
 * put in native form for the comparison, and what is found passes through IncomingText on its way
 * to the script. Code that follows a raise counts on it not returning.
 */
#include "engine/runtime/system/process_builtins.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/runtime/text/scanning.h"
#include "platform/desktop/desktop.h"
#include "platform/files/attributes.h"
#include "platform/files/paths.h"
#include "platform/messages/pump.h"
#include "platform/process/child_process.h"
#include "platform/text/collation.h"
#include "platform/text/utf8.h"

namespace kx::runtime {
namespace {

enum class WindowStyle : int16_t { Normal = 1, Minimised, Maximised, NormalInactive, MinimisedInactive = 7 };

// The enum's fixed underlying type lets any Integer be cast to it, so 0, 5 or -1 arrive here
// unchanged and are refused.
bool IsValid(WindowStyle style) {
    return (style >= WindowStyle::Normal && style <= WindowStyle::NormalInactive) ||
           style == WindowStyle::MinimisedInactive;
}

// Quotes are dropped, and may open in the middle of a word: a"b c"d gives the single word ab cd.
// An unclosed quote runs to the end of the command.
std::vector<std::string> SplitCommand(std::string_view command) {
    std::vector<std::string> words;
    bool inWord = false;
    bool inQuotes = false;
    for (const char c : command) {
        if (IsBlank(c) && !inQuotes) {
            inWord = false;
            continue;
        }
        // A quote begins a word too, so "" yields an empty argument rather than none.
        if (!std::exchange(inWord, true)) words.emplace_back();
        if (c == '"') {
            inQuotes = !inQuotes;
        } else {
            words.back() += c;
        }
    }
    return words;
}

/// Only an argument that starts like "C:\" is surely a path of ours.
std::string NativeArgument(const std::string& word, platform::ScriptEncoding encoding) {
    // If the word ends after the colon, index 2 reads the string's terminating NUL, which is
    // allowed.
    if (platform::HasDrive(word) && word[2] == '\\') {
        if (const auto path = platform::ResolvePath(word, encoding)) return path.text;
    }
    // A program's arguments are bytes, as names are, and so take a name's way out.
    return platform::ToNativeName(word, encoding);
}

bool IsProgram(const std::string& path) {
    const auto status = platform::StatusOf(path);
    // A directory that may be searched also passes X_OK, hence the test of the attribute.
    return status && (status->attributes & platform::attribute::kDirectory) == 0 && access(path.c_str(), X_OK) == 0;
}

/// The path of the program that `name` leads to; a bare name that leads to none is left for the search of PATH.
std::string NativeProgram(std::string_view name, platform::ScriptEncoding encoding) {
    const std::string path = platform::ResolveFullPath(name, encoding).text;
    // A name with a directory keeps its full path even when no program is there, so that the start
    // fails instead of finding a namesake through PATH.
    return IsProgram(path) || !platform::DirectoryOf(name).empty() ? path : platform::ToNativeName(name, encoding);
}

/// False, with errno set, when the program does not start.
bool StartProgram(const std::vector<std::string>& words, platform::ScriptEncoding encoding) {
    // The first word is taken unchecked, so the caller must not pass an empty list.
    std::vector<std::string> arguments{NativeProgram(words.front(), encoding)};
    std::transform(words.begin() + 1, words.end(), std::back_inserter(arguments),
                   [&](const std::string& word) { return NativeArgument(word, encoding); });
    if (platform::ChildProcess::Start(arguments)) return true;

    const std::string_view extension = platform::ExtensionOf(words.front());
    // Only a missing file earns a second try, and only with these extensions: tool.exe is then
    // started as tool, with the same arguments.
    if (errno != ENOENT || (!EqualsIgnoringCase(extension, "exe") && !EqualsIgnoringCase(extension, "com")))
        return false;
    arguments.front() = NativeProgram(platform::WithoutExtension(words.front()), encoding);
    return platform::ChildProcess::Start(arguments).has_value();
}

/// A process id would not fit an Integer. Scripts take a result below 33 for a failure.
int16_t NextTaskNumber() {
    constexpr int16_t kFirst = 33;
    // Starting at the maximum makes the first result 33. After 32767 the count goes back to 33, so
    // numbers repeat after 32735 starts.
    static int16_t last = INT16_MAX;
    last = last == INT16_MAX ? kFirst : static_cast<int16_t>(last + 1);
    return last;
}

// An exact match wins wherever it stands, so the search goes on after a match in another case; of
// those, the first is kept. Asked for Path, it returns the value of PATH only if there is no Path.
std::optional<std::string> FindVariable(std::string_view name, platform::ScriptEncoding encoding) {
    const std::string exactName = platform::ToNativeName(name, encoding);
    std::optional<std::string> otherCase;
    for (char** next = environ; next && *next; ++next) {
        const std::string_view entry = *next;
        const size_t equals = entry.find('=');
        if (equals == entry.npos) continue;
        const std::string_view value = entry.substr(equals + 1);
        if (entry.substr(0, equals) == exactName) return std::string{value};
        if (!otherCase && platform::SameTextIgnoringCase(entry.substr(0, equals), exactName)) {
            otherCase = value;
        }
    }
    return otherCase;
}

bool DispatchWaitingMessages(moxThread& thread) {
    const RuntimeCall call(thread);
    // The host's own toolkit has its events handled here, whether a dialog has needed one yet or not.
    platform::JoinHostsToolkit();
    return platform::PumpMessages();
}

}  // namespace

int16_t shell(Context& context, const Variant& command, const Variant& windowStyle) {
    constexpr size_t kLongestCommand = 123;
    // An object stands for its default value; the recursion goes on until that is no longer an
    // object.
    if (command.is(VarType::Object)) {
        return shell(context, DefaultValueOf(context, command, Error::InvalidProcedureCall), windowStyle);
    }
    const bool styleIsValid =
        IsMissing(windowStyle) ||
        IsValid(WindowStyle{CoerceArgument(context, windowStyle, VarType::Integer).value.integer});
    // The length is that of the whole text, before it is cut at a NUL: 123 characters pass, 124 do
    // not. A command that is not a String is refused, not converted.
    if (!styleIsValid || !command.is(VarType::String) || command.text().size() > kLongestCommand) {
        context.raise(Error::InvalidProcedureCall);
    }

    const std::vector<std::string> words = SplitCommand(UpToNul(command.text()));
    if (!words.empty() && StartProgram(words, RunningEncoding(context))) return NextTaskNumber();
    // With no words nothing was started and errno means nothing, so emptiness is tested first. A
    // command of blanks alone is thus a file not found.
    if (words.empty() || errno == ENOENT) context.raise(Error::FileNotFound, {command.text()});
    context.raise(Error::OperatingSystem);
}

std::string environByNumber(Context& context, int16_t number) {
    if (number < 0) context.raise(Error::InvalidProcedureCall);
    // The walk ends at the first entry that is empty or begins with an equals sign. For 3, the
    // number falls to 2, 1 and 0, so the third entry is returned; a number beyond the last gives
    // an empty string.
    for (char** entry = environ; entry && *entry && **entry != '\0' && **entry != '='; ++entry) {
        if (--number <= 0) return IncomingText(context, *entry);
    }
    return {};
}

std::string environByName(Context& context, std::string_view name) {
    if (name.empty()) context.raise(Error::InvalidProcedureCall);
    // A variable that is set but empty counts as found, so an empty TEMP does not fall back to the
    // folder below.
    if (const auto value = FindVariable(name, RunningEncoding(context))) return IncomingText(context, *value);
    // Scripts count on these two: without them, Environ("TEMP") & "\file" would lie in the root.
    if (!EqualsIgnoringCase(name, "TEMP") && !EqualsIgnoringCase(name, "TMP")) return {};
    const std::string folder = FindVariable("TMPDIR", platform::ScriptEncoding::Utf8).value_or("");
    // An empty TMPDIR is treated like an absent one.
    return folder.empty() ? "/tmp" : IncomingText(context, folder);
}

std::string environByVariant(Context& context, const Variant& nameOrNumber) {
    // Strings are settled first, so "1" is looked up as a name and not as a number.
    if (nameOrNumber.is(VarType::String)) return environByName(context, nameOrNumber.text());
    if (nameOrNumber.is(VarType::Object)) {
        return environByVariant(context, DefaultValueOf(context, nameOrNumber, Error::InvalidProcedureCall));
    }
    if (!IsNumeric(nameOrNumber.varType())) context.raise(Error::InvalidProcedureCall);
    return environByNumber(context, CoerceArgument(context, nameOrNumber, VarType::Integer).value.integer);
}

// A pending error is raised after a round of dispatching, before the next begins. A halt request
// ends the loop without raising it.
int16_t doEvents(moxThread& thread) {
    while (DispatchWaitingMessages(thread) && !thread.owner().control.haltRequested) thread.raisePendingError();
    return 0;
}

void beep() {
    // The test keeps the bell character out of a redirected error stream.
    if (isatty(STDERR_FILENO)) std::fputc('\a', stderr);
}

}  // namespace kx::runtime
