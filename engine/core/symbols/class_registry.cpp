// Class relations and special members by class number, and the exports that find a class.
#include "engine/core/symbols/class_registry.h"

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/name_resolution.h"
#include "platform/text/utf8.h"

namespace kx {

moxClassSymbol* ClassByNumber(const Instance& instance, uint16_t number) {
    // Every reference count comes through here, so the type handle is asked and not the run-time type.
    moxProcSymbol* symbol = instance.names.index.find(number);
    return symbol && symbol->type.isClassObject() ? static_cast<moxClassSymbol*>(symbol) : nullptr;
}

moxClassSymbol* ClassOfType(const Instance& instance, TypeHandle type) {
    return type == TypeHandle{TypeCode::ClassObject, type.number} ? ClassByNumber(instance, type.number) : nullptr;
}

bool TestClassFlag(const Instance& instance, uint16_t number, uint16_t flag) {
    const moxClassSymbol* symbol = ClassByNumber(instance, number);
    return symbol && symbol->has(flag);
}

bool ClassDerivesFrom(const Instance& instance, uint16_t derived, uint16_t base, int* steps) {
    if (steps) *steps = 0;
    if (derived == 0 || derived == base) return true;
    int distance = 0;
    for (const moxClassSymbol* symbol = ClassByNumber(instance, derived); symbol; symbol = symbol->base, ++distance) {
        if (symbol->number() != base) continue;
        if (steps) *steps = distance;
        return true;
    }
    return false;
}

uint16_t CommonBaseClass(const Instance& instance, uint16_t first, uint16_t second) {
    if (ClassDerivesFrom(instance, first, second)) return second;
    for (const moxClassSymbol* symbol = ClassByNumber(instance, first); symbol; symbol = symbol->base) {
        if (ClassDerivesFrom(instance, second, symbol->number())) return symbol->number();
    }
    return 0;
}

bool TestCommonBaseFlag0080(const Instance& instance, uint16_t first, uint16_t second) {
    const uint16_t common = CommonBaseClass(instance, first, second);
    for (const moxClassSymbol* symbol = ClassByNumber(instance, common); symbol; symbol = symbol->base) {
        if (symbol->has(MOX_CLASS_CONVERTIBLE)) return true;
    }
    return false;
}

const ProcRecord* GetClassSpecialMember(const Instance& instance, uint16_t number, SpecialMember member) {
    const moxClassSymbol* symbol = ClassByNumber(instance, number);
    return symbol ? symbol->specialMember(member) : nullptr;
}

MOXPROC GetSpecialRoutine(const Instance& instance, uint16_t number, SpecialMember member, const void* object) {
    moxClassSymbol* symbol = ClassByNumber(instance, number);
    return symbol ? symbol->specialRoutine(member, object) : nullptr;
}

// The number is held apart from the class: what uses it carries the number even after the class is gone.
void ClassUseAdd(Instance& instance, uint16_t number) {
    instance.names.index.hold(number);
    if (moxClassSymbol* symbol = ClassByNumber(instance, number)) symbol->addUse();
}

void ClassUseRelease(Instance& instance, uint16_t number) {
    if (moxClassSymbol* symbol = ClassByNumber(instance, number)) symbol->releaseUse();
    instance.names.index.release(number);
}

}  // namespace kx

using namespace kx;

MOXTYPE kx::host::entries::MOXGETCLASS(HMOX instance, const char* name) {
    return ::MOXGETCLASSEX(instance, name, 0);
}

MOXTYPE kx::host::entries::MOXGETCLASSEX(HMOX handle, const char* name, uint16_t flags) {
    return ExportTypeOnInstance(handle, [&](Instance& instance) {
        const Resolvers resolvers = flags & MOX_GETCLASS_NO_RESOLVERS ? Resolvers::Skip : Resolvers::Ask;
        const TypeHandle type =
            GetSymbolType(name ? FindTypeSymbol(instance, platform::CodePageName{name}, resolvers) : nullptr);
        return type.isClassObject() ? type : FailureType(Error::TypeNotInModule);
    });
}

MOXSTATUS kx::host::entries::MOXGETCLASSAPPL(HMOX handle, MOXTYPE type, intptr_t* value) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        const moxClassSymbol* symbol = ClassOfType(instance, TypeHandle::fromBits(type));
        if (!symbol) return Error::NonClassType;
        if (value) *value = symbol->applicationValue;
        return Error::None;
    });
}
