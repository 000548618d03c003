// The properties in which a script file describes itself. The engine and the script editor both write them.
#pragma once

#include "platform/docfile/codec.h"

namespace kx::platform::summary {

/// {F29F85E0-4FF9-1068-AB91-08002B27B3D9}, the section that every compound file may have.
inline constexpr Guid kStandardSection = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                          0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

enum StandardProperty : uint32_t {
    kTitle = 2,
    kSubject = 3,
    kAuthor = 4,
    kKeywords = 5,
    kComments = 6,
    kTemplate = 7,
    kLastSavedBy = 8,
    kRevision = 9,
    kEditingTime = 10,
    kLastPrinted = 11,
    kCreated = 12,
    kLastSaved = 13,
    kPages = 14,
    kWords = 15,
    kCharacters = 16,
    kThumbnail = 17,
    kApplication = 18,
    kProtection = 19,
};

/// {43CB2A80-0E6D-101B-A666-04021C007002}, our own section.
inline constexpr Guid kScriptSection = {0x80, 0x2A, 0xCB, 0x43, 0x6D, 0x0E, 0x1B, 0x10,
                                        0xA6, 0x66, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02};

enum ScriptProperty : uint32_t {
    kFormatVersion = 20,
    kPassword = 21,
    kSpare = 22,
};

/// The high word of the format version, which says which stream has the text.
enum class TextLocation : uint16_t { Contents = 0x0100, Source = 0x0200 };

constexpr int32_t FormatVersion(TextLocation location) {
    return static_cast<int32_t>(location) << 16 | 0x040A;
}

}  // namespace kx::platform::summary
