// What a client remembers of its failures. The engine sees a failed file hook or dialog function only as a general
// error, so those keep records of their own, which then take the general error's place.
#pragma once

#include <kx/host.h>

#include <string_view>

#include "engine/core/values/errors.h"
#include "engine/core/values/text_routines.h"
#include "platform/text/utf8.h"

namespace kx::host {

static_assert(sizeof(ErrorRecord) == 437);

struct ErrorRecords {
    ErrorRecord last;        ///< What KXGETERRORINFO copies.
    ErrorRecord fileSystem;  ///< Why a file hook failed.
    ErrorRecord detail;      ///< The first error of a thread that ran on another's behalf.

    /// The record that says what lies behind `error`, if there is one.
    const ErrorRecord* behind(Error error) const;
};

/// A field's text is a host's (kHostEncoding), but for a procedure's name, which the engine keeps (kNameEncoding).
template <size_t Size>
void SetField(char (&field)[Size], std::string_view text, platform::ScriptEncoding encoding) {
    CopyTextBounded(field, Size, text, encoding);
}

/// The text of a field that a host filled, and may have left without a NUL: then it is cut as a copy would have cut
/// it, to whole characters that leave room for one.
template <size_t Size>
std::string_view FieldText(const char (&field)[Size]) {
    const std::string_view whole{field, Size};
    const size_t end = whole.find('\0');
    return end != whole.npos ? whole.substr(0, end)
                             : platform::WholeCharactersPrefix(whole, Size - 1, platform::kHostEncoding);
}

/// Gives a record the text of an error that arose in code of a module in `encoding`. A host reads it as it reads a
/// console line, taking well-formed UTF-8 for UTF-8, so that of a module in Windows-1252 goes in UTF-8, cut short at a
/// character where it outgrows the field.
void SetErrorText(ErrorRecord& record, std::string_view text, platform::ScriptEncoding encoding);

/// The last error of a thread's run; all empty when it has none.
ErrorRecord ErrorOfThread(HMOX instance, HMOXTHREAD thread);

/// Replaces each field of `record` for which `over` has something.
void Overlay(ErrorRecord& record, const ErrorRecord& over);

/// Fills in what `record` does not say yet. Its line, procedure and module go together.
void Complete(ErrorRecord& record, const ErrorRecord& from);

}  // namespace kx::host
