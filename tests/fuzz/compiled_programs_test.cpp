// Whatever the compiler writes, the verifier takes: every script in the tree, and programs made up at random around
// what it checks most closely (records inside records, fixed-length strings, members, statics, Globals, arrays and
// record parameters), each compiled plain and with -O.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "engine/core/modules/module_decoder.h"
#include "engine/core/modules/verifier.h"
#include "platform/files/whole_file.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/support/locations.h"

namespace kx::fuzz {
namespace {

/// Raise it by hand for a longer search. The sanitizers see the same paths in fewer.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kGeneratedPrograms = 1000;
#else
constexpr int kGeneratedPrograms = 10000;
#endif
// A fixed seed gives the generator the same numbers on each run, so a refused program can be met
// again. Another call of `pick`, or one fewer, changes the programs that follow it.
constexpr uint32_t kSeed = 2286;

/// What the verifier says of the module that the script compiles to; "" for one that it takes, or one that does not
/// compile.
std::string Refusal(const std::string& script, const char* options, bool& compiled) {
    SandboxedEngine engine;
    compiled = engine.compile(script, options);
    // The empty answer also stands for a module that was verified, so callers count `compiled`
    // themselves; otherwise scripts that never compile would look like a success.
    if (!compiled) return "";
    const std::string& file = engine.moduleFile();
    ModuleContents contents;
    // The verifier works on decoded contents, so decoding comes first. A module that does not
    // decode counts as refused too, since the text returned is not empty.
    if (const Error error = DecodeModule({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, contents);
        Failed(error)) {
        return "it does not decode: " + std::to_string(static_cast<int>(error));
    }
    const auto fault = VerifyModule(contents);
    if (!fault) return "";
    return std::string{fault->what} + " in procedure " + std::to_string(fault->procedure) + " at " +
           std::to_string(fault->codeOffset);
}

TEST(CompiledPrograms, EveryScriptInTheTreeIsVerified) {
    namespace fs = std::filesystem;
    // A set keeps the paths sorted, as the directory iterator promises no order, so failures are
    // reported in the same order each time.
    std::set<fs::path> scripts;
    for (const char* folder : {"tests", "examples", "bench"}) {
        for (const auto& entry : fs::recursive_directory_iterator{test::SourcePath(folder)}) {
            if (entry.is_regular_file() && entry.path().extension() == ".kxs") scripts.insert(entry.path());
        }
    }
    int compiledCount = 0;
    for (const fs::path& path : scripts) {
        const std::string text = platform::ReadWholeFile(path).value_or("");
        for (const char* options : {"", "-O"}) {
            bool compiled = false;
            EXPECT_EQ(Refusal(text, options, compiled), "") << path << " " << options;
            compiledCount += compiled;
        }
    }
    // Most of them compile; a few are there to fail.
    EXPECT_GT(compiledCount, static_cast<int>(scripts.size()));
}

/// Makes up a program of record types, variables and procedures, and statements that use their parts.
class ProgramMaker {
public:
    explicit ProgramMaker(uint32_t seed) : random_(seed) {}

    // Types are made first, since declarations choose among them, then the module's variables,
    // then the two procedures. `places_` and `records_` hold what the procedure being written may
    // name, so they must be right before `statements` is called. The generator is not reset
    // between calls, so each call goes on to another program.
    std::string make() {
        std::string text;
        // One to three types, so T0 is there in every program; MA, LA and the parameter of Take
        // depend on it.
        const int typeCount = 1 + pick(3);
        for (int t = 0; t < typeCount; ++t) text += recordType(t);
        for (int g = pick(3); g > 0; --g) text += "Global " + declare("G" + std::to_string(g), true) + "\n";
        for (int m = pick(4); m > 0; --m) text += "Dim " + declare("M" + std::to_string(m), true) + "\n";
        text += "Dim MA(1 To 3) As T0\n";
        places_.clear();
        records_.clear();
        // Module-level variables become places only here, after the clearing, which also drops
        // what the previous program left.
        for (const Variable& variable : variables_) addPlaces(variable.name, variable.type);
        addPlaces("MA(2)", "T0");
        // Kept for Main, which sees the module's variables but not r, kept and n, added below for
        // Take alone.
        const std::vector<Place> sharedPlaces = places_;
        const auto sharedRecords = records_;

        const std::string keptType = types_[pick(types_.size())].name;
        text += "Sub Take(r As T0, n As Integer)\n    Static kept As " + keptType + "\n";
        addPlaces("r", "T0");
        addPlaces("kept", keptType);
        places_.push_back({"n", "Integer"});
        text += statements(4 + pick(8));
        text += "End Sub\n";

        text += "Sub Main\n";
        places_ = sharedPlaces;
        records_ = sharedRecords;
        for (int l = 1 + pick(4); l > 0; --l) text += "    Dim " + declare("L" + std::to_string(l), false) + "\n";
        text += "    Dim LA(2) As T0\n";
        addPlaces("LA(1)", "T0");
        text += statements(8 + pick(16));
        // Written in every program, so an array element is passed as a record parameter even if no
        // random statement does it.
        text += "    Take LA(0), 3\n";
        text += "End Sub\n";
        variables_.clear();
        types_.clear();
        return text;
    }

private:
    struct Member {
        std::string name;
        std::string type;
    };
    struct RecordType {
        std::string name;
        std::vector<Member> members;
    };
    struct Variable {
        std::string name;
        std::string type;
    };
    /// Something that can be assigned to, of a type that is not a record.
    struct Place {
        std::string path;
        std::string type;
    };

    // `n` must not be 0, as the remainder would be undefined. Callers may pick from `places_` and
    // `records_` while statements are made, because MA(2) has put at least one entry in each.
    size_t pick(size_t n) { return random_() % n; }

    std::string scalarType() {
        static const char* const kTypes[] = {"Integer", "Long", "Double", "Currency", "String", "Variant", "Single"};
        if (pick(4) == 0) return "String * " + std::to_string(1 + pick(12));
        return kTypes[pick(std::size(kTypes))];
    }

    std::string anyType() {
        // The first type finds `types_` empty, so T0 has scalar members only.
        if (!types_.empty() && pick(3) == 0) return types_[pick(types_.size())].name;
        return scalarType();
    }

    std::string recordType(int number) {
        RecordType type{"T" + std::to_string(number), {}};
        std::string text = "Type " + type.name + "\n";
        for (int m = 1 + pick(5); m > 0; --m) {
            Member member{"m" + std::to_string(m), anyType()};
            text += "    " + member.name + " As " + member.type + "\n";
            type.members.push_back(member);
        }
        // Added only once its members are chosen, so a record holds earlier types and never
        // itself: T2 may contain T1, but T1 not T2. Added sooner, a type could contain itself and
        // addPlaces would not end.
        types_.push_back(type);
        return text + "End Type\n";
    }

    std::string declare(const std::string& name, bool atModuleLevel) {
        const std::string type = anyType();
        variables_.push_back({name, type});
        // A local can be used as soon as it is declared; a module-level one waits for `make` to
        // add it.
        if (!atModuleLevel) addPlaces(name, type);
        return name + " As " + type;
    }

    const RecordType* recordNamed(const std::string& type) const {
        for (const RecordType& record : types_) {
            if (record.name == type) return &record;
        }
        return nullptr;
    }

    // Walks nested records down to their scalars. If L1 is a T1 whose m2 is a T0 with a Long m1,
    // `records_` gains L1 and L1.m2, and `places_` gains L1.m2.m1.
    void addPlaces(const std::string& path, const std::string& type) {
        if (const RecordType* record = recordNamed(type)) {
            records_.push_back({path, type});
            for (const Member& member : record->members) addPlaces(path + "." + member.name, member.type);
        } else {
            places_.push_back({path, type});
        }
    }

    bool isText(const std::string& type) const { return type == "String" || type.starts_with("String *"); }

    /// A value for a place of the type, from literals and the other places.
    std::string value(const std::string& type, int depth = 0) {
        const Place* other = places_.empty() ? nullptr : &places_[pick(places_.size())];
        // Text goes to text and numbers to numbers: a Long may take its value from an Integer
        // place, not from a String * 4. A Variant is no source, since it may have been given "v".
        const bool sameKind = other && isText(other->type) == isText(type) && other->type != "Variant";
        if (isText(type)) {
            if (sameKind && pick(2) == 0) return other->path + (depth < 2 && pick(2) == 0 ? " & \"z\"" : "");
            // The third has 16 characters, more than the longest fixed-length string, 12, so it
            // does not fit any of them.
            static const char* const kTexts[] = {"\"\"", "\"ab\"", "\"abcdefghijklmnop\"", "\"x\""};
            return kTexts[pick(std::size(kTexts))];
        }
        if (type == "Variant" && pick(3) == 0) return "\"v\"";
        if (sameKind && pick(2) == 0) return depth < 2 ? "(" + other->path + " + 1)" : other->path;
        return std::to_string(pick(100));
    }

    std::string statement() {
        const Place& place = places_[pick(places_.size())];
        // Six and seven have no case, and a case that finds nothing suitable breaks out, so all of
        // these end in the plain assignment below.
        switch (pick(8)) {
            case 0:
                if (records_.size() >= 2) {
                    const auto& [path, type] = records_[pick(records_.size())];
                    // Records are assigned whole only between two of the same type; the path
                    // itself is passed over.
                    for (const auto& [other, otherType] : records_) {
                        if (otherType == type && other != path) return path + " = " + other;
                    }
                }
                break;
            case 1:
                if (isText(place.type))
                    return (pick(2) == 0 ? "LSet " : "RSet ") + place.path + " = " + value("String");
                break;
            case 2: return "If " + value("Integer") + " > 3 Then " + place.path + " = " + value(place.type);
            case 3: return "Print " + place.path;
            case 4: {
                const auto& [path, type] = records_[pick(records_.size())];
                // Take accepts a T0 and nothing else. Inside Take's own body this makes a
                // recursive call.
                if (type == "T0") return "Take " + path + ", " + std::to_string(pick(9));
                break;
            }
            case 5: return "For i = 1 To 2: " + place.path + " = " + value(place.type) + ": Next i";
            default: break;
        }
        return place.path + " = " + value(place.type);
    }

    std::string statements(int count) {
        // The For statements need i, so each body declares it. Calling this twice for one
        // procedure would declare it twice.
        std::string text = "    Dim i As Integer\n";
        for (int n = 0; n < count; ++n) text += "    " + statement() + "\n";
        return text;
    }

    std::mt19937 random_;
    std::vector<RecordType> types_;
    // Locals are listed here as well, but only the module-level ones are read back, before any
    // local exists.
    std::vector<Variable> variables_;
    std::vector<Place> places_;
    std::vector<std::pair<std::string, std::string>> records_;
};

TEST(CompiledPrograms, EveryProgramMadeUpIsVerified) {
    ProgramMaker maker{kSeed};
    int compiledCount = 0;
    int refused = 0;
    // Looked at between programs, so a broken verifier stops the loop soon instead of printing
    // thousands of programs. Each option counts separately, so the total may reach 6.
    for (int n = 0; n < kGeneratedPrograms && refused < 5; ++n) {
        const std::string program = maker.make();
        for (const char* options : {"", "-O"}) {
            bool compiled = false;
            const std::string refusal = Refusal(program, options, compiled);
            compiledCount += compiled;
            // Counted per compile, plain and with -O, while the loop goes on to the other option,
            // which shows whether both are refused.
            if (!refusal.empty()) ++refused;
            EXPECT_EQ(refusal, "") << options << "\n" << program;
        }
    }
    // The maker is meant to write programs that compile: one that does not tests nothing.
    EXPECT_EQ(compiledCount, 2 * kGeneratedPrograms);
}

}  // namespace
}  // namespace kx::fuzz
