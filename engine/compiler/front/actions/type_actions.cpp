/*
 * Turns what follows As into a TypeHandle and hands the parts of a Type block to the code
 * generator. A type that is refused is reported, yet a handle still comes back, so the parse can
 * go on. The actions of a block share record_: beginRecord sets it, and addField and endRecord
 * rely on that.
 */
#include "engine/compiler/front/actions/type_actions.h"

#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/record_types.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/core/symbols/class_registry.h"

namespace kx::compiler {

TypeHandle TypeActions::variableString(bool withDollar) {
    refuseDollar(withDollar, "String$");
    return TypeCode::String;
}

TypeHandle TypeActions::fixedString(bool withDollar, const ParserValue& length) {
    refuseDollar(withDollar, "String$");
    // A length that does not convert becomes 1, which passes the test below and so brings no
    // second report. A constant 0 does convert: it is reported as too short, and the length
    // becomes 1.
    const int16_t count = ConvertConstant(parser_, length, Error::FixedStringTooLong).value_or(1);
    if (count < 1 && !lineHasError()) report(Error::FixedStringTooShort);
    return {TypeCode::FixedString, static_cast<uint16_t>(count < 1 ? 1 : count)};
}

TypeHandle TypeActions::namedType(const Name& name) {
    const TypeHandle type = FindClassType(parser_, name.text);
    const bool isAlwaysNew =
        type.isClassObject() && TestClassFlag(parser_.instance, type.number, MOX_CLASS_IMPLICIT_NEW);
    return isAlwaysNew ? TypeHandle{TypeCode::NewObject, type.number} : type;
}

TypeHandle TypeActions::newObjectType(const Name& name) {
    const TypeHandle type = FindClassType(parser_, name.text);
    if (!type.isClassObject()) {
        reportFirst(Error::NotAClass, name.text);
        return type;
    }
    if (!TestClassFlag(parser_.instance, type.number, MOX_CLASS_NEW)) {
        report(Error::NewUnsupported);
        return type;
    }
    return {TypeCode::NewObject, type.number};
}

void TypeActions::beginRecord(const Name& name) {
    if (name.suffixType != TypeHandle{}) report(Error::VariableTypeConflict, name.text);
    record_ = BeginTypeDeclaration(parser_, name.text);
}

bool TypeActions::checkFieldName(const Name& name) {
    // Comes before the test, so that the scanner reads keywords again after a refused name too.
    expectKeywords();
    if (name.suffixType == TypeHandle{}) return true;
    report(Error::AsTypeRequired);
    return false;
}

void TypeActions::addField(std::string_view name, TypeHandle type) {
    AddTypeMember(parser_, record_, name, type);
}

void TypeActions::endRecord() {
    EndTypeDeclaration(parser_, record_);
}

}  // namespace kx::compiler
