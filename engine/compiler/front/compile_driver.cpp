/*
 * Runs one compile on an instance: checks the request, sets up a parser, opens the source, lets
 * the host's init callback run and then parses the script. Problems found before the parse starts
 * come back as a status, later ones are counted by the parser's diagnostics. The order of the
 * steps matters, since the callbacks and options must be in place before anything can report, and
 * the module image must exist before code is generated.
 */
#include "engine/compiler/front/compile_driver.h"

#include <memory>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/front/actions/script_actions.h"
#include "engine/compiler/front/lalr_parser.h"
#include "engine/compiler/front/scanner.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::compiler {

namespace {

/// Takes the first character of `text` if it is `expected`.
bool Take(std::string_view& text, char expected) {
    if (!text.starts_with(expected)) return false;
    text.remove_prefix(1);
    return true;
}

/// Takes the letters that follow "-Z".
void ParseDescriptorLetters(std::string_view& text, DescriptorSelection& selection) {
    // Goes on until a character is none of the four letters and leaves that one in the text.
    // "-ZRI" thus sets registered and afterInclude, while A sets all three at once.
    while (true) {
        if (Take(text, 'A')) {
            selection = {.registered = true, .afterInclude = true, .beforeInclude = true};
        } else if (Take(text, 'R')) {
            selection.registered = true;
        } else if (Take(text, 'I')) {
            selection.afterInclude = true;
        } else if (Take(text, 'S')) {
            selection.beforeInclude = true;
        } else {
            return;
        }
    }
}

std::string_view TextOrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

void CallInitCallback(moxParser& parser, const CompileRequest& request) {
    if (request.onInit == nullptr) return;
    parser.inInitCallback = true;
    if (request.callbacksTakeContext) {
        reinterpret_cast<MOXCOMPILEINITPROCEX>(request.onInit)(parser.context.handle());
    } else {
        request.onInit();
    }
    parser.inInitCallback = false;
    // Set again here because the host's code has just run and may have changed the floating-point
    // control.
    SetEngineFpuControl();
    if (request.callbacksTakeContext) parser.context.raisePendingError();
}

/// The last action of the grammar writes the module.
void ParseScript(moxParser& parser, SourceInput& input) {
    moxScanner scanner{parser, input};
    ScriptActions actions{parser, scanner};
    const bool reachedEnd = moxLalrParser{scanner, actions}.Parse();
    // Recovery can run into the end of the text before any rule has reported the error that began it.
    if (!reachedEnd && parser.diagnostics.errorCount() == 0) parser.diagnostics.report(Error::UnexpectedEndOfFile);
}

}  // namespace

CompileOptions ParseCompileOptions(std::string_view text) {
    CompileOptions options;
    // Each round takes at least one character, so the loop ends. In "-w1 -ZR" the first round sets
    // the warning level to 1, the second passes over the blank and the third selects registered.
    // Letters are matched in their exact case, and one without its own "-" is passed over.
    while (!text.empty()) {
        if (!Take(text, '-')) {
            text.remove_prefix(1);
        } else if (Take(text, 'w')) {
            options.warningLevel = Take(text, '1') ? 1 : 0;
        } else if (Take(text, 'Z')) {
            ParseDescriptorLetters(text, options.descriptors);
        } else if (Take(text, 'O')) {
            options.peephole = true;
        } else if (Take(text, 'X')) {
            options.explicitDeclarations = true;
        }
    }
    return options;
}

MOXSTATUS CompileModule(Instance& instance, const CompileRequest& request) {
    if (instance.compile != nullptr) return ToStatus(Error::CompileInProgress);
    SetCurrentInstance(&instance);
    // A compile declares names as a registration does, and must not meet those of an unregistered type either.
    BeginRegistration(instance);

    moxClassSymbol* objectClass =
        request.kind == MOX_COMPILE_CLASS ? ClassByNumber(instance, request.classNumber) : nullptr;
    const bool isScript = request.kind == MOX_COMPILE_SCRIPT && request.classNumber == 0;
    // Two requests get past this: a script with class number 0, and a class whose number
    // ClassByNumber finds. A script with class number 5 is refused.
    if (!isScript && objectClass == nullptr) return ToStatus(Error::BadCompileClass);

    const auto parser = std::make_unique<moxParser>(instance);
    parser->objectModuleClass = objectClass;
    parser->options = ParseCompileOptions(TextOrEmpty(request.options));
    parser->implicitCall = {request.onImplicitCall, request.callbacksTakeContext};
    parser->diagnostics.setCallback(request.onMessage, request.callbacksTakeContext);

    SourceInput input{*parser};
    // Opened before the image is created, so a source that cannot be opened ends the compile with
    // no module begun.
    if (const Error error = input.OpenSourceFile(request.source); Failed(error)) return ToStatus(error);

    parser->image.CreateModuleImage(TextOrEmpty(request.output), request.classNumber);
    CallInitCallback(*parser, request);
    BeginScriptLevelCode(*parser);
    DeclareMeVariable(*parser, {request.kind, request.classNumber});
    ParseScript(*parser, input);
    return parser->diagnostics.errorCount();
}

}  // namespace kx::compiler
