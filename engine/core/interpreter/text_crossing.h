// Text that crosses a call into a module of another encoding. A String argument, the String of a Variant argument and
// a String or Variant result are spelt, for as long as the callee runs, in the encoding of the code that reads them,
// and converted back when it returns, however it leaves. Globals, arrays, records and fixed-length Strings stay bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/utf8.h"

namespace kx {
class moxThread;
struct ProcPrototype;
}  // namespace kx

namespace kx::interpreter {

class TextCrossing {
public:
    TextCrossing(platform::ScriptEncoding caller, platform::ScriptEncoding callee) : caller_(caller), callee_(callee) {}

    /// Converts the arguments of the frame just entered, whose procedure has `prototype`, into the callee's encoding.
    void enter(moxThread& thread, const ProcPrototype& prototype);
    /// Gives the caller its arguments back in its own encoding, and the result converted to it. It needs no more than
    /// the memory of the texts, and keeps an argument as the callee left it if there is none.
    void leave(moxThread& thread) noexcept;

private:
    struct Argument {
        uint32_t place;  ///< of the descriptor or Variant
        bool isVariant;
        std::string original;   ///< the caller's text
        std::string converted;  ///< as the callee was given it
    };

    void convert(moxThread& thread, uint32_t place, bool isVariant);

    platform::ScriptEncoding caller_;
    platform::ScriptEncoding callee_;
    std::vector<Argument> arguments_;
    uint32_t result_ = 0;  ///< the address of a String or Variant result, if any
    bool resultIsVariant_ = false;
};

}  // namespace kx::interpreter
