// Objects: creating, reading, assigning, converting and testing them. On the stack an object is its handle, which
// holds no reference; the variables and the pending-release list do.
#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/member_call.h"
#include "engine/core/interpreter/stack_variant.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/values/arithmetic.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/object_references.h"
#include "platform/memory/readable.h"

namespace kx::interpreter {
namespace {

// Operands are 32 bits wide and class numbers 16; the cast keeps the low half.
uint16_t ClassOf(int32_t operand) {
    return static_cast<uint16_t>(operand);
}

TypeHandle TypeOfClass(uint16_t classNumber) {
    return {TypeCode::ClassObject, classNumber};
}

// A class number that the instance does not know is no error here and gives 0.
intptr_t ApplicationValueOf(const Instance& instance, uint16_t classNumber) {
    const moxClassSymbol* const symbol = ClassByNumber(instance, classNumber);
    return symbol != nullptr ? symbol->applicationValue : 0;
}

void* PopObject(moxThread& thread) {
    return ObjectOfHandle(thread.machine.pop<ObjectHandle>());
}

// Hands a reference that the caller owns to the pending-release list, together with the class by
// which it is to be released. The caller may go on using the object within the statement but must
// not release it as well.
void ReleaseLater(moxThread& thread, void* object, uint16_t classNumber) {
    ReleaseAtNextStatement(thread, Variant::ofObject(object, classNumber));
}

/// A new object with the reference that _new gives it, or null. An error that _new posted is still pending.
void* CreateObject(moxThread& thread, uint16_t classNumber) {
    const MOXPROC routine = GetSpecialRoutine(thread.owner(), classNumber, SpecialMember::New, nullptr);
    if (routine == nullptr) thread.raise(Error::NewUnsupported);
    // A named local, so that it lasts until the routine has returned.
    const MemberCall call{thread, classNumber};
    return reinterpret_cast<MOXNEWPROC>(routine)(thread.handle());
}

// The object goes on the pending list before the error check, so one that _new returned along with
// an error is still released. What is pushed is a bare handle, kept alive by the list until
// something takes a reference.
void New(moxThread& thread, const Operands& operands) {
    void* const object = CreateObject(thread, ClassOf(operands[0]));
    ReleaseLater(thread, object, ClassOf(operands[0]));
    thread.raisePendingError();
    thread.machine.push(HandleOfObject(object));
}

// Pops the address of a variable and pushes the handle in it. An As New variable is filled
// whenever it is found empty, not just once: after it is set to Nothing, the next read makes
// another object.
template <bool mustExist>
void ReadObject(moxThread& thread, const Operands&) {
    ObjectSlot& variable = *thread.machine.popAddress<ObjectSlot>();
    if (variable.handle == 0 && variable.autoCreates()) {
        const uint16_t classNumber = variable.classNumber();
        // The variable receives the object before the pending error is raised, so the new
        // reference has an owner on that path too. A null object without a posted error is caught
        // by the test two lines on.
        variable.handle = HandleOfOwnedObject(thread, classNumber, CreateObject(thread, classNumber));
        thread.raisePendingError();
        if (variable.handle == 0) thread.raise(Error::ObjectCreationFailed);
    }
    // The pointer is probed only if the instance has asked for it. A bad one is cleared before the
    // error is raised, so that later reads find an empty variable, not the same pointer again.
    const bool validates = thread.owner().has(MOX_INSTANCE_VALIDATE_OBJECTS);
    if (variable.handle != 0 && validates && platform::IsBadFarPointer(variable.object())) {
        variable.handle = 0;
        thread.raise(Error::ObjectNotAssigned);
    }
    // Without `mustExist`, Nothing is a valid result and is pushed as 0.
    if (mustExist && variable.handle == 0) thread.raise(Error::ObjectNotAssigned);
    thread.machine.push(variable.handle);
}

// The address of the variable is on top, with the new handle below it. The operand is the class of
// the new object.
void StoreObject(moxThread& thread, const Operands& operands) {
    ObjectSlot& variable = *thread.machine.popAddress<ObjectSlot>();
    const auto handle = thread.machine.pop<ObjectHandle>();
    const uint16_t classNumber = ClassOf(operands[0]);
    // The new object is counted before the old one is released. If a variable is assigned to
    // itself and holds the only reference, the count goes 1, 2, 1; the other way round it would
    // reach 0 and end the object. An error here is raised while the variable is still unchanged.
    AddRefThunk(thread, classNumber, ObjectOfHandle(handle));
    thread.raisePendingError();

    // The variable lets go first, since the old object's end may run script code that looks at it.
    const ObjectSlot old = variable;
    variable.handle = handle;
    // An As New variable stays one, of its own class.
    if (!old.autoCreates()) variable.classWord = classNumber;
    // The old object is released by the class that the variable had, read from the copy, since the
    // variable may have a new one by now. A class number of 0 names no class, so the instruction's
    // class stands in.
    DecRefThunk(thread, old.classNumber() != 0 ? old.classNumber() : classNumber, old.object());
    thread.raisePendingError();
}

// Looks at the top slot without popping it: the expression goes on using the object, while the
// reference it came with passes to the pending list.
void ReleaseTopLater(moxThread& thread, const Operands& operands) {
    ReleaseLater(thread, ObjectOfHandle(thread.machine.topSlot()), ClassOf(operands[0]));
}

// The top slot holds the address of the variable, which stays there. The class numbers must be
// equal; a variable of a derived class is refused too, as derivation is not consulted.
void CheckClassOfVariable(moxThread& thread, const Operands& operands) {
    const ObjectSlot& variable = *PointerAt<ObjectSlot>(thread.machine.topSlot());
    if (variable.classNumber() != operands[0]) thread.raise(Error::InvalidProcedureCall);
}

/// The object as one of a class that its own does not derive from. It comes without a reference of its own.
void* ConvertObject(moxThread& thread, void* object, uint16_t source, uint16_t target) {
    // Nothing converts to Nothing without a call, whatever the classes are.
    if (object == nullptr) return nullptr;
    const Instance& instance = thread.owner();
    void* converted = nullptr;
    if (const MOXPROC routine = GetSpecialRoutine(instance, source, SpecialMember::ConvertType, object)) {
        const MemberCall call{thread, source};
        converted = reinterpret_cast<MOXCVTYPEPROC>(routine)(object, ApplicationValueOf(instance, source),
                                                             TypeOfClass(target).bits(),
                                                             ApplicationValueOf(instance, target), thread.handle());
    }
    // An error that the routine posted goes before the general one. ObjectCallFailed is left for a
    // routine that returned null without a word and for a source class that has no conversion
    // routine.
    thread.raisePendingError();
    if (converted == nullptr) thread.raise(Error::ObjectCallFailed);
    return converted;
}

void ObjectToObject(moxThread& thread, const Operands& operands) {
    void* const object = ConvertObject(thread, PopObject(thread), ClassOf(operands[0]), ClassOf(operands[1]));
    thread.machine.push(HandleOfObject(object));
}

void VariantToObject(moxThread& thread, const Operands& operands) {
    const Variant variant = Dereferenced(PopVariant(thread));
    if (!variant.is(VarType::Object)) thread.raise(Error::TypeMismatch);
    const Instance& instance = thread.owner();
    const uint16_t target = ClassOf(operands[0]);
    void* object = variant.value.object;
    // Nothing, a target of 0 and a class derived from the target all pass through with the pointer
    // unchanged.
    if (object != nullptr && target != 0 && !ClassDerivesFrom(instance, variant.classWord, target)) {
        if (!TestCommonBaseFlag0080(instance, variant.classWord, target)) thread.raise(Error::TypeMismatch);
        // A class without a conversion member keeps its pointer as it is. ObjectToObject differs
        // here: it calls ConvertObject in any case, which raises an error if there is no routine.
        if (GetClassSpecialMember(instance, variant.classWord, SpecialMember::ConvertType) != nullptr) {
            object = ConvertObject(thread, object, variant.classWord, target);
        }
    }
    thread.machine.push(HandleOfObject(object));
}

// Nothing is of no class, so the answer is false and not an error. If the object's class has a
// routine for the test, its answer is final; otherwise derivation decides, provided that the
// instance knows the class.
bool IsOfClass(moxThread& thread, void* object, uint16_t own, uint16_t tested) {
    if (object == nullptr) return false;
    const Instance& instance = thread.owner();
    const MOXPROC routine = GetSpecialRoutine(instance, own, SpecialMember::TypeOf, object);
    if (routine == nullptr) {
        if (ClassByNumber(instance, own) == nullptr) thread.raise(Error::TypeOfUnsupported);
        return ClassDerivesFrom(instance, own, tested);
    }
    const MemberCall call{thread, own};
    return reinterpret_cast<MOXTYPEOFPROC>(routine)(object, TypeOfClass(tested).bits(),
                                                    ApplicationValueOf(instance, tested), thread.handle()) != 0;
}

// Shared by both forms of the test. The routine may post an error and still return an answer, so
// pending errors are looked at after the call.
void PushTypeTest(moxThread& thread, void* object, uint16_t own, uint16_t tested) {
    thread.machine.push<int32_t>(TruthOf(IsOfClass(thread, object, own, tested)));
    thread.raisePendingError();
}

void TypeOfObject(moxThread& thread, const Operands& operands) {
    PushTypeTest(thread, PopObject(thread), ClassOf(operands[0]), ClassOf(operands[1]));
}

// Here the object's own class comes from the Variant at run time, so the instruction names only
// the class to test for.
void TypeOfVariant(moxThread& thread, const Operands& operands) {
    const Variant variant = PopVariant(thread);
    if (!variant.is(VarType::Object)) thread.raise(Error::TypeOfNonObject);
    PushTypeTest(thread, variant.value.object, variant.classWord, ClassOf(operands[0]));
}

// ReadObject takes the address of its variable from the stack, so one handler does for every kind
// of variable. The DEREF opcodes find the address already pushed and emit the operation alone.
void TranslateRead(Translator& translator, Place variable, Operation read) {
    translator.push(Value::AddressOf(variable));
    translator.operation(read);
}

// Writes just the two bytes of the class word; the handle beside it is untouched.
void SetClassWord(Translator& translator, Place temporary, int32_t classWord) {
    temporary.offset += offsetof(ObjectSlot, classWord);
    translator.store(Value::Immediate(classWord, sizeof(uint16_t)), temporary);
}

/// Puts the top object in the temporary that the instruction names, which only refers to it.
Place KeepInTemporary(Translator& translator) {
    const Place temporary = translator.placeOf(0);
    translator.store(translator.take(sizeof(ObjectHandle)), temporary);
    // With 0 the temporary has neither a class nor the As New flag, so a read through its address
    // does not create an object in it.
    SetClassWord(translator, temporary, 0);
    return temporary;
}

}  // namespace

bool TranslateObjects(Translator& translator, Op op) {
    const Place parameter{translator.operand(0), 0};
    switch (op) {
        using enum Op;
        case PUSH4_NEW_LOC_W:
        case PUSH4_NEW_MD_W:
        case PUSH4_NEW_GLOBAL_W: TranslateRead(translator, translator.placeOf(0), ReadObject<false>); break;
        case PUSH4_NEW_PARAM_W: TranslateRead(translator, parameter, ReadObject<false>); break;
        case PUSH4_NEW_DEREF: translator.operation(ReadObject<false>); break;
        case PUSH4_NONULL_LOC_W:
        case PUSH4_NONULL_MD_W:
        case PUSH4_NONULL_GLOBAL_W: TranslateRead(translator, translator.placeOf(0), ReadObject<true>); break;
        case PUSH_NONULL_PARAM_W: TranslateRead(translator, parameter, ReadObject<true>); break;
        case DEREF_NONULL: translator.operation(ReadObject<true>); break;
        case ME: translator.push(Value::Private(InFrame(kObjectSlot), sizeof(ObjectHandle))); break;

        // Both handlers put an object on the pending-release list, and the translator has to be
        // told so.
        case NEW:
        case DECME_W:
            translator.operation(op == NEW ? New : ReleaseTopLater);
            translator.defersRelease();
            break;
        case STORE_OBJ_W: translator.operation(StoreObject); break;
        case CHK_OBJ_BYREF: translator.operation(CheckClassOfVariable); break;

        case PUSHA_TEMP_O_W:
            SetClassWord(translator, translator.placeOf(0), 0);
            translator.push(Value::AddressOf(translator.placeOf(0)));
            break;
        // The class word is the class number with the As New flag added, so the first ReadObject
        // through the pushed address creates the object if the handle is 0.
        case PUSHA_NEW_TEMP_O_W:
            SetClassWord(translator, translator.placeOf(1), translator.resolve()[0] | ObjectSlot::kAutoCreate);
            translator.push(Value::AddressOf(translator.placeOf(1)));
            break;
        // Both keep the handle in the temporary without counting it. The first pushes it back as a
        // value, the second pushes the temporary's address for code that wants a variable.
        case OP_NOPOP_O_W: translator.push(Value::Variable(KeepInTemporary(translator), sizeof(ObjectHandle))); break;
        case OP_GENREF_TEMP_O_W: translator.push(Value::AddressOf(KeepInTemporary(translator))); break;

        // The handle already on the stack becomes the value part of a Variant. The class number
        // goes above it and the type last, so no handler has to run for the conversion.
        case CVT_OBJ2V:
            translator.push(Value::Immediate(translator.resolve()[0]));
            translator.push(Value::Immediate(static_cast<int>(VarType::Object)));
            break;
        case CVT_V2OBJ:
        case CVT_OBJ2OBJ:
            translator.operation(op == CVT_V2OBJ ? VariantToObject : ObjectToObject);
            // A _cvtype that has to take a reference leaves it with the statement.
            translator.defersRelease();
            break;
        case TYPEOF: translator.operation(TypeOfObject); break;
        case TYPEOFVAR: translator.operation(TypeOfVariant); break;
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
