/*
 * Builds by hand a small module that the verifier accepts, as the base that its tests alter and
 * check again. Most tables are filled directly, while variables and code go through the
 * assemblers, and the last call joins them. Tests name entries by position and offset, so
 * reordering here shifts what they hit.
 */
#include "tests/modules/sample_module.h"

namespace kx::test {
namespace {

using namespace sample;
using Kind = TypeDescriptor::Kind;

void AddTypesAndVariables(ModuleAssembler& module) {
    const VariableTable members{
        storage_flag::kText, {{TypeCode::Integer, 0}, {TypeCode::String, 2, storage_flag::kText}}, {"count", "label"}};
    // Positions here must match kRecord, kArray and kExtension. The Integer takes bytes 0 to 1 and
    // the String 2 to 9, hence size 10, which the array repeats as its element size.
    module.contents.types = {
        {.kind = Kind::Record, .size = 10, .name = "Item", .signature = 0x11223344, .members = members},
        {.kind = Kind::Array, .size = 10, .elementType = {TypeCode::Record, kRecord}, .bounds = {{-1, 1}, {0, 4}}},
        {.kind = Kind::Extension, .name = "Handle", .signature = 5, .hostValue = 9, .entryPoints = {0, 1, 1, 1}},
    };
    // The number names the array's descriptor, while the type code is that of its elements.
    const TypeHandle items = TypeHandle{TypeCode::Record, kArray}.with(TypeHandle::kArray);
    module.variable("total", TypeCode::Long, 0);
    module.variable("widget", {TypeCode::ClassObject, kWidget}, 4, storage_flag::kObject);
    // Text and arrays count their offsets in the descriptor area, so this 0 does not overlap
    // "total".
    module.variable("title", TypeCode::String, 0, storage_flag::kText);
    module.variable("items", items, 8, storage_flag::kArray);
    module.contents.descriptorCount = 2;
    module.contents.storageSize = 10 + 2 * kDescriptorSlotSize;
    module.contents.globals = {{{TypeCode::Integer}, 0x55667788, 2, "shared"}};
}

void AddExternals(ModuleContents& module) {
    module.externalScripts = {"helper"};
    module.externalProcedures = {{"Assist", 0x01020304, 0}};
    module.libraries = {"lib.so"};
    module.imports = {{0, 0, "named", "ByName"}, {0, 17, "", "ByOrdinal"}};
    module.classReferences = {{"Widget", kWidget, 3}};
    module.externalReferences = {{.name = "Ping",
                                  .convention = 1,
                                  .invokeKind = 1,
                                  .routineKind = 2,
                                  .resultType = TypeCode::NoValue,
                                  .argumentTypes = {TypeHandle{TypeCode::Integer}.with(TypeHandle::kByValue)}}};
    // The flags choose the table that the index counts in: index 1 is accepted under flags 0 but
    // refused under flags 1.
    module.callTargets = {{.result = 5, .index = 1, .convention = 1, .invokeKind = 1, .flags = 0},
                          {.result = 5, .index = 0, .convention = 1, .invokeKind = 1, .flags = 1}};
}

}  // namespace

ModuleContents SampleModule() {
    ModuleAssembler module;
    AddTypesAndVariables(module);
    AddExternals(module.contents);

    ProcedureAssembler& main = module.procedure("Main");
    main.entry.firstLine = 5;
    main.entry.lastLine = 9;
    main.local("text", TypeCode::String, 0, storage_flag::kText);
    main.op(Op::STATEMENT_W, 1).op(Op::CONST_STRING_W, 0, module.string("hello")).op(Op::POP4);
    main.op(Op::PUSH_GLOBAL2_W, 0).op(Op::JUMPIF_FALSE_W, "end");
    // The branch reaches "end" with an empty stack, so the call must use up the 3, or the two
    // paths would differ in depth.
    main.op(Op::PUSHI_3).op(Op::OP_CALL, module.callDescription(1, 4, {2})).op(Op::CALLX_W, 0).label("end");

    ProcedureAssembler& twice =
        module.procedure("Twice", TypeCode::Double, {TypeCode::Integer, {TypeCode::ClassObject, kWidget}});
    twice.entry.firstLine = 1;
    twice.entry.lastLine = 3;
    twice.entry.isPrivate = true;
    // The Integer argument lies at -52 and the object at -56; the 8-byte result fills -64 to -57,
    // just below them.
    twice.op(Op::PUSH_PARAM2_W, -52).op(Op::CVT_I_D).op(Op::PUSHA_LOC_W, -64).op(Op::STORE8);
    return module.assemble();
}

}  // namespace kx::test
