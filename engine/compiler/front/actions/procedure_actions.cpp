#include "engine/compiler/front/actions/procedure_actions.h"

#include <charconv>
#include <utility>

#include "engine/compiler/codegen/conversions.h"
#include "engine/core/symbols/class_registry.h"
#include "platform/text/code_page.h"

namespace kx::compiler {

namespace {

constexpr size_t kMaxLibraryLength = 168;
constexpr size_t kMaxAliasLength = 40;

}  // namespace

void ProcedureActions::beginHeader(ProcedureWord word, const Name& name, HeaderUse use) {
    word_ = word;
    parameters_.clear();
    source_ = {};
    definition_ = DeclareProcedureSymbol(parser_, name.text, word, name.suffixType, use);
}

void ProcedureActions::addParameter(ParameterWords words, const Name& name, bool isArray, TypeHandle asType) {
    parameters_.push_back(MakeParameter(parser_, name.text, parameterType(name, isArray, asType), words));
}

TypeHandle ProcedureActions::parameterType(const Name& name, bool isArray, TypeHandle asType) {
    if (asType.is(TypeCode::NoValue)) return TypeCode::Variant;
    if (asType.is(TypeCode::FixedString)) {
        report(Error::ExpectedParenthesisOrComma);
        asType = TypeCode::String;
    }
    const bool hasSuffix = name.suffixType != TypeHandle{};
    if (hasSuffix && asType != TypeHandle{}) report(Error::VariableTypeConflict, name.text);
    const TypeHandle type = hasSuffix ? name.suffixType : asType;
    return isArray ? type.with(TypeHandle::kArray | TypeHandle::kDynamicArray) : type;
}

void ProcedureActions::abandonHeader(Error message) {
    report(message);
    ReleaseProcedureScope(parser_, std::exchange(definition_, nullptr));
}

void ProcedureActions::beginBody() {
    parser_.declarations.staticMode = prefix_.isStatic ? StaticMode::Procedure : StaticMode::None;
    BeginProcedureBody(parser_, scanner_.sourceLine(), prefix_.isPrivate);
    DeclareResultVariable(parser_, definition_);
    exitLabel_ = NewGeneratedLabel(parser_);
}

bool ProcedureActions::defineHeader(TypeHandle asType) {
    // A result is never created on demand, but a class for which every As means As New can still be one.
    if (asType.is(TypeCode::NewObject)) {
        if (!TestClassFlag(parser_.instance, asType.number, MOX_CLASS_IMPLICIT_NEW)) return false;
        asType = {TypeCode::ClassObject, asType.number};
    }
    DefineProcedureHeader(parser_, definition_, source_, parameters_, HeaderUse::Definition, asType);
    SetResultSlot(parser_, definition_);
    return true;
}

void ProcedureActions::exit(ProcedureWord word) {
    checkWord(word, "EXIT");
    parser_.code.emit(Op::CLEAR_ERROR);
    EmitJumpToGeneratedLabel(parser_, exitLabel_);
}

void ProcedureActions::endBody(ProcedureWord word) {
    DefineGeneratedLabel(parser_, exitLabel_, startStatement());
    EndProcedure(parser_, std::exchange(definition_, nullptr), scanner_.sourceLine());
    checkWord(word, "END");
}

void ProcedureActions::checkWord(ProcedureWord word, std::string_view statement) {
    if (word != word_) report(Error::EndDoesNotMatchHeader, statement);
}

// A name that is too long is refused and not cut, since what was left of it might name something else.
void ProcedureActions::setLibrary(ProcedureSource::Kind kind, std::string_view name) {
    if (name.size() > kMaxLibraryLength) report(Error::DllNameTooLong, name);
    library_ = name;
    source_ = {.kind = kind, .library = library_};
}

void ProcedureActions::rejectLibrary() {
    report(Error::InvalidLibraryName);
    source_ = {.kind = ProcedureSource::Kind::Library};
}

void ProcedureActions::setAlias(std::string_view alias) {
    if (!alias.empty() && platform::IsDigit(alias.front())) {
        int16_t ordinal = -1;  // Stays so if the number is out of range.
        std::from_chars(alias.data(), alias.data() + alias.size(), ordinal);
        useOrdinal(ordinal);
        return;
    }
    if (alias.size() > kMaxAliasLength) report(Error::DllNameTooLong, alias);
    alias_ = alias;
    source_.alias = alias_;
}

void ProcedureActions::setOrdinal(const ParserValue& constant) {
    if (const auto ordinal = ConvertConstant(parser_, constant, Error::InvalidAlias)) useOrdinal(*ordinal);
}

void ProcedureActions::useOrdinal(int ordinal) {
    if (ordinal < 0) {
        report(Error::InvalidAlias);
    } else if (source_.kind == ProcedureSource::Kind::OtherScript) {
        report(Error::InvalidDeclare);
    } else {
        source_.ordinal = ordinal;
    }
}

void ProcedureActions::endDeclare(TypeHandle asType) {
    DefineProcedureHeader(parser_, std::exchange(definition_, nullptr), source_, parameters_, HeaderUse::Declaration,
                          asType);
}

void ProcedureActions::endScript() {
    CheckDeclaredProcedures(parser_);
    if (parser_.diagnostics.errorCount() == 0) {
        parser_.image.WriteModuleImage(parser_.options.compare == OptionCompare::Text, scanner_.sourceEncoding());
    }
}

}  // namespace kx::compiler
