// The state of one compile, which every operation of the code generator is given.
// Each member belongs to the subject whose header declares it; the scanner's and the parser's state are not here.
#pragma once

#include <kx/base.h>

#include <cstdint>

#include "engine/compiler/codegen/code_buffer.h"
#include "engine/compiler/codegen/declarations.h"
#include "engine/compiler/codegen/diagnostics.h"
#include "engine/compiler/codegen/dialogs.h"
#include "engine/compiler/codegen/for_loops.h"
#include "engine/compiler/codegen/labels.h"
#include "engine/compiler/codegen/node_pool.h"
#include "engine/compiler/codegen/options.h"
#include "engine/compiler/codegen/procedures.h"
#include "engine/compiler/codegen/storage.h"
#include "engine/compiler/output/module_image.h"
#include "engine/core/symbols/name_tables.h"
#include "engine/core/values/fpu_control.h"

namespace kx::compiler {

/// The host's routine that is asked about calls of unknown names.
struct ImplicitCallHook {
    MOXPROC callback = nullptr;  ///< Null, a MOXIMPLICITCALLPROC or, `withContext`, a MOXIMPLICITCALLPROCEX.
    bool withContext = false;
};

/// While it exists it is the active compile of its instance, which must have no other, and the engine's
/// floating-point settings are in force. Its end deletes the symbols of the script.
class moxParser final : public ActiveCompile {
public:
    explicit moxParser(Instance& owner);
    moxParser(const moxParser&) = delete;
    moxParser& operator=(const moxParser&) = delete;
    ~moxParser();

    void AddReferencedSymbol(moxClassSymbol& referenced) override { image.AddReferencedSymbol(referenced); }

    Instance& instance;
    NameTables& names;  ///< The instance's.
    CompileOptions options;
    ImplicitCallHook implicitCall;
    Diagnostics diagnostics;
    MOXCONTEXT& context = diagnostics.context();
    Error floatingPointFault = Error::None;  ///< What a callback gave to GENFPX.

    NodePool nodes;
    DeclarationState declarations;
    ProcedureState procedure;
    StorageState storage;
    LabelTable labels;
    ForStack loops;
    DialogInProgress dialog;

    CodeBuffer code;
    ModuleImage image{instance, diagnostics};

private:
    EngineFpuScope floatingPoint_;
};

}  // namespace kx::compiler
