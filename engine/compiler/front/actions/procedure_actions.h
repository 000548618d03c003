// The actions for Sub, Function and Declare, and for the end of the script.
#pragma once

#include <string>
#include <vector>

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class ProcedureActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    struct Prefix {
        bool isPrivate = false;
        bool isStatic = false;
    };

    void beginHeader(ProcedureWord word, const Name& name, HeaderUse use);
    void addParameter(ParameterWords words, const Name& name, bool isArray, TypeHandle asType);
    /// Reports a header that does not parse, and frees its name.
    void abandonHeader(Error message);

    // A definition. The prefix comes before the header, and the body begins before the parameters.
    void setPrefix(Prefix prefix) { prefix_ = prefix; }
    void beginBody();
    /// False if a function cannot have that type.
    bool defineHeader(TypeHandle asType);
    void exit(ProcedureWord word);
    void endBody(ProcedureWord word);

    // A Declare statement.
    void setLibrary(ProcedureSource::Kind kind, std::string_view name);
    void rejectLibrary();
    void setAlias(std::string_view alias);
    void setOrdinal(const ParserValue& constant);
    void endDeclare(TypeHandle asType);

    /// Writes the module, if there were no errors.
    void endScript();

private:
    TypeHandle parameterType(const Name& name, bool isArray, TypeHandle asType);
    void useOrdinal(int ordinal);
    void checkWord(ProcedureWord word, std::string_view statement);

    moxExternProcSymbol* definition_ = nullptr;  ///< Null between procedures, and if the name was refused.
    ProcedureWord word_ = ProcedureWord::Sub;
    Prefix prefix_;
    std::vector<Parameter> parameters_;
    GeneratedLabel exitLabel_ = kNoLabel;

    ProcedureSource source_;  ///< Its texts are the next two.
    std::string library_;
    std::string alias_;
};

}  // namespace kx::compiler
