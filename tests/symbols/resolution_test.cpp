// The order of the name tables, the host's resolvers, and how long what they register lasts.
#include "tests/symbols/symbols_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

class Resolution : public SymbolsTest {
protected:
    /// Registers names that begin with "Known"; "Liar" and "Later" get their own answers.
    static int16_t Resolve(const char* name, int16_t what, MOX_HCONTEXT context) {
        const std::string_view text{name};
        calls.emplace_back(name);
        if (text == "Later") return MOX_NAME_NOT_YET;
        if (text == "Liar") return MOX_NAME_FOUND;
        if (!text.starts_with("Known")) return MOX_NAME_UNKNOWN;
        if (what == MOX_RESOLVE_TYPE) {
            MOXREGISTERCLASS(InstanceOf(context), name, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr,
                             nullptr);
        } else {
            const HostMethodEntry entry = Method(name);
            MOXREGISTERMETHOD(InstanceOf(context), MOX_GLOBAL_PROCEDURES, 1, &entry, nullptr);
        }
        return MOX_NAME_FOUND;
    }

    void addResolver(MOXRESOLVERPROC resolver = Resolve) {
        instance.callbacks.add(CallbackKind::ResolveName, reinterpret_cast<MOXPROC>(resolver));
    }
};

TEST_F(Resolution, TheInnermostNameWins) {
    NameTables& names = instance.names;
    const Compile compile{instance};
    for (moxSymbolTable* table : {&names.registeredProcedures, &names.moduleProcedures, &names.localNames}) {
        const moxSymbol& symbol = table->insert(std::make_unique<moxVarSymbol>(instance, false, "x"));
        EXPECT_EQ(FindProcSymbol(instance, "X"), &symbol);
    }
    EXPECT_EQ(FindTypeSymbol(instance, "x"), nullptr);
    EXPECT_TRUE(names.registeredTypes.empty()) << "without resolvers there are no placeholders";
}

TEST_F(Resolution, AMissIsRememberedForTheCompileOrForATypeForGood) {
    addResolver();
    for (int round = 0; round < 2; ++round) {
        const Compile compile{instance};
        for (const char* name : {"Missing", "Later", "Liar", "Missing", "Later"}) {
            EXPECT_EQ(FindProcSymbol(instance, name), nullptr);
        }
        EXPECT_EQ(FindTypeSymbol(instance, "NoType"), nullptr);
        EXPECT_EQ(FindProcSymbol(instance, "Known", Resolvers::Skip), nullptr);
    }
    EXPECT_THAT(calls, ElementsAre("Missing", "Later", "Liar", "Later", "NoType", "Missing", "Later", "Liar", "Later"));
    EXPECT_EQ(ToError(MOXUNREGISTERTYPE(&instance, "NoType")), Error::InvalidType);
    const moxClassSymbol& registered = addClass("NoType");
    EXPECT_EQ(FindTypeSymbol(instance, "notype"), &registered);
}

TEST_F(Resolution, APlaceholderHidesNothingAndOutlivesNoLookupBetweenCompiles) {
    addResolver();
    FindProcSymbol(instance, "Missing");
    const Compile compile{instance};
    FindProcSymbol(instance, "Missing");
    EXPECT_EQ(calls.size(), 2);
    add(MOX_GLOBAL_PROCEDURES, Method("Missing"));
    EXPECT_NE(FindProcSymbol(instance, "Missing"), nullptr);
}

TEST_F(Resolution, LaterResolversAreAskedUntilOneFindsTheName) {
    addResolver();
    addResolver([](const char* name, int16_t, MOX_HCONTEXT context) -> int16_t {
        calls.push_back("second " + std::to_string(std::string_view{name}.size()));
        SetContextError(*Context::fromHandle(context), Error::Overflow);
        return MOX_NAME_UNKNOWN;
    });
    EXPECT_EQ(CallNameResolvers(instance, "Known", NameKind::Procedure), ResolverAnswer::Found);
    EXPECT_EQ(CallNameResolvers(instance, "Later", NameKind::Procedure), ResolverAnswer::NotYet);
    EXPECT_EQ(CallNameResolvers(instance, std::string(60, 'x'), NameKind::Procedure), ResolverAnswer::Unknown);
    EXPECT_THAT(calls, ElementsAre("Known", "Later", "second 5", std::string(47, 'x'), "second 47"));
    EXPECT_EQ(instance.lastError.code, Error::Overflow);
    EXPECT_FALSE(instance.context.hasPendingError());
}

TEST_F(Resolution, WhatOutlivesTheCompile) {
    addResolver();
    {
        Compile compile{instance};
        compile.inInitCallback = true;
        addClass("FromInit");
        addClass("Forced", nullptr, MOX_CLASS_PERMANENT);
        EXPECT_EQ(ErrorOf(tryClass("Derived", MOXGETCLASS(&instance, "FromInit"))), Error::BaseClassIsLocal);
        EXPECT_NE(FindTypeSymbol(instance, "KnownKept"), nullptr);
        instance.flags = MOX_INSTANCE_LOCAL_RESOLVERS;
        compile.inInitCallback = false;
        EXPECT_NE(FindTypeSymbol(instance, "KnownLocal"), nullptr);
        EXPECT_NE(FindProcSymbol(instance, "KnownProcedure"), nullptr);
        addClass("FromElsewhere");
    }
    std::vector<std::string> kept;
    for (const moxSymbol& symbol : instance.names.registeredTypes) kept.push_back(symbol.name());
    EXPECT_THAT(kept, ElementsAre("Forced", "KnownKept", "FromElsewhere"));
    EXPECT_EQ(FindProcSymbol(instance, "KnownProcedure", Resolvers::Skip), nullptr);
}

TEST_F(Resolution, AHiddenClassIsOfferedOnlyOnRequest) {
    const TypeHandle hidden = addClass("Hidden", nullptr, MOX_CLASS_HIDDEN).type;
    EXPECT_EQ(FindObjectType(instance, "Hidden", true), hidden);
    EXPECT_EQ(FindObjectType(instance, "Hidden", false), TypeHandle{});
    EXPECT_EQ(FindObjectType(instance, "Missing", true), TypeHandle{});
}

}  // namespace
}  // namespace kx::test
