// The actions for what follows As, and for Type blocks.
#pragma once

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class TypeActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    TypeHandle variableString(bool withDollar);
    TypeHandle fixedString(bool withDollar, const ParserValue& length);
    TypeHandle namedType(const Name& name);
    TypeHandle newObjectType(const Name& name);

    void beginRecord(const Name& name);
    void expectFieldName() { scanner_.SetMemberNameMode(true); }
    void expectKeywords() { scanner_.SetMemberNameMode(false); }
    /// False, after a report, for a name with a suffix.
    bool checkFieldName(const Name& name);
    void addField(std::string_view name, TypeHandle type);
    void endRecord();

private:
    moxProcSymbol* record_ = nullptr;
};

}  // namespace kx::compiler
