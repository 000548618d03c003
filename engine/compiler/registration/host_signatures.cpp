// Reads the flags, the text of names and the type list with which the host describes a routine.
#include "engine/compiler/registration/host_signatures.h"

#include <kx/registration.h>

#include <utility>
#include <vector>

#include "engine/compiler/registration/host_input.h"
#include "engine/core/symbols/name_resolution.h"
#include "engine/core/symbols/routine_types.h"

namespace kx::compiler {
namespace {

// Turns the host's description of a routine into a checked procedure record. BuildHostSignature
// drives the work: flags become record flags and a calling convention, the specification text is
// split into names, the type list is checked, and LocateRoutine records where the routine is
// found. These steps fill one ProcSpec, which BuildProcRecord consumes at the end. The convention
// must be settled before the routine is located, since it decides between a script and a library.
// Bad input raises an error along the way, so no record is built from it.
struct Mapping {
    uint16_t hostValue;
    uint16_t recordValue;
};

constexpr Mapping kRecordFlags[] = {
    {MOX_PROC_PREFERRED, proc_flag::kPreferred},       {MOX_PROC_CHECKED, proc_flag::kCheckedAtCompileTime},
    {MOX_PROC_NEW_VALUE, proc_flag::kReturnsNewValue}, {MOX_PROC_COMPARE_BINARY, proc_flag::kCompareBinary},
    {MOX_PROC_COMPARE_TEXT, proc_flag::kCompareText},
};

// Unlike the flags above, these are compared as whole values: what remains after the flags are
// removed must equal one entry exactly.
constexpr Mapping kConventions[] = {
    {MOX_PROC_PASCAL, convention::kLibrary},
    {MOX_PROC_CDECL, 0},
    {MOX_PROC_VARARGS, 4},
    {MOX_PROC_TYPED_VARARGS, 5},
    {MOX_PROC_SCRIPT, convention::kExternalScript},
};

// Flags that are refused when the routine belongs to a data type.
constexpr uint16_t kNotForMethods = MOX_PROC_COMPARE_BINARY | MOX_PROC_COMPARE_TEXT | MOX_PROC_ADDRESS;

void ApplyFlags(ProcSpec& spec, uint16_t flags) {
    // The address flag says where the routine is, not how it is called, so it is left out here and
    // read by LocateRoutine.
    int rest = flags & ~MOX_PROC_ADDRESS;
    for (const Mapping& flag : kRecordFlags) {
        if ((rest & flag.hostValue) != 0) spec.flags |= flag.recordValue;
        // Clearing each recognised bit leaves just the convention. An unknown bit stays in `rest`,
        // matches no convention and ends in BadEnumerationKind.
        rest &= ~flag.hostValue;
    }
    for (const Mapping& known : kConventions) {
        if (known.hostValue == rest) {
            spec.convention = known.recordValue;
            return;
        }
    }
    RefuseOn(Error::BadEnumerationKind);
}

/// Takes the text up to the next line feed off the front of `text`.
std::string_view TakeLine(std::string_view& text) {
    const std::string_view line = text.substr(0, text.find('\n'));
    // The line feed is dropped too, if there is one: "Add\nx" yields "Add" and leaves "x", and the
    // next call yields "x" and leaves nothing. On empty text the result is empty, which ends the
    // caller's loop.
    text.remove_prefix(line.size() < text.size() ? line.size() + 1 : text.size());
    return line;
}

void LocateRoutine(ProcSpec& spec, const HostRoutine& routine, std::string_view name) {
    const bool isScript = spec.convention == convention::kExternalScript;
    if (!isScript && (routine.flags & MOX_PROC_ADDRESS) != 0) {
        // With the address flag, `library` carries the routine's address instead of text, so it
        // must not be read as a name. Null is refused.
        Require(routine.library != nullptr, Error::InvalidProcedureCall);
        spec.routineKind = RoutineKind::Address;
        spec.routineAddress = reinterpret_cast<MOXPROC>(reinterpret_cast<uintptr_t>(routine.library));
        return;
    }
    spec.libraryName = HostLibraryName(routine.library);
    spec.entryName = HostText(routine.entry);
    spec.routineKind = isScript ? RoutineKind::Script : RoutineKind::Library;
    if (!isScript) {
        spec.ordinal = routine.ordinal;
    } else if (spec.entryName.empty()) {
        // A script procedure without an entry name is found under its declared name; a library
        // routine keeps the empty entry name and its ordinal.
        spec.entryName = name;
    }
}

}  // namespace

MOXTYPE WithOwnDataType(MOXTYPE type, TypeHandle dataType) {
    const TypeHandle given = TypeHandle::fromBits(type);
    const bool isOwn = given.base().bits() == MOX_TYPE_THIS_ADT;
    // Of the given type's flags only the by-value one is carried over to the data type; a type
    // other than the placeholder is returned as it came.
    return isOwn ? dataType.with(given.word & TypeHandle::kByValue).bits() : type;
}

std::string_view HostLibraryName(const char* library) {
    constexpr size_t kMaxLibraryNameLength = 255;
    const std::string_view name = HostText(library);
    Require(name.size() <= kMaxLibraryNameLength, Error::DllNameTooLong);
    return name;
}

NamedSignature BuildHostSignature(const Instance& instance, const HostRoutine& routine, bool permanent,
                                  TypeHandle dataType) {
    const bool isMethod = dataType != TypeHandle{};
    ProcSpec spec;
    ApplyFlags(spec, routine.flags);

    std::string_view rest = routine.specification;
    const std::string_view name = CheckedName(TakeLine(rest));
    // The first line is the routine's name and the following ones its parameters. A blank line
    // ends the list, so text after it is ignored.
    for (std::string_view parameter = TakeLine(rest); !parameter.empty(); parameter = TakeLine(rest)) {
        Require(spec.parameterNames.add(CheckedName(parameter)).status == NameListStatus::Ok, Error::TooManyParameters);
    }

    // Without this check a count of -1 would pass HostTable as an empty table and leave no result
    // type for front().
    Require(routine.count >= 0, Error::InvalidProcedureCall);
    std::vector<TypeHandle> types;
    // The table holds the result type first and then the arguments, so a count of 2 reads three
    // entries.
    for (const MOXTYPE type : HostTable(routine.types, routine.count + 1)) {
        types.push_back(HostType(instance, isMethod ? WithOwnDataType(type, dataType) : type, permanent));
    }
    // This views the vector's own storage, so `types` must not grow from here on.
    const std::span<TypeHandle> arguments = std::span{types}.subspan(1);
    const RoutineShape shape{.isDataTypeMethod = isMethod};
    Require(FitsRoutineResult(types.front()) && NamesItsType(instance, types.front()), Error::InvalidType);
    for (size_t position = 0; position < arguments.size(); ++position) {
        const TypeHandle argument = arguments[position];
        Require(FitsRoutineParameter(argument, position, shape) && NamesItsType(instance, argument),
                Error::InvalidType);
    }
    spec.resultType = types.front();
    spec.argumentTypes = arguments;

    if (isMethod) {
        Require((routine.flags & kNotForMethods) == 0, Error::BadEnumerationKind);
        spec.flags |= proc_flag::kDataTypeRoutine;
        // A method is located as a library routine even if the host gave the script convention.
        // This has to precede LocateRoutine, which chooses by convention.
        if (spec.convention == convention::kExternalScript) spec.convention = convention::kLibrary;
        if (!arguments.empty() && arguments.front().is(TypeCode::Long)) {
            // The first argument changes from Long to AdtValue, while the bits outside the type
            // code are kept.
            const uint16_t flags = arguments.front().without(TypeHandle::kCodeMask).word;
            arguments.front() = TypeHandle{TypeCode::AdtValue}.with(flags);
        }
    }
    LocateRoutine(spec, routine, name);
    return {name, BuildProcRecord(instance, std::move(spec))};
}

}  // namespace kx::compiler
