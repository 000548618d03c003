// Turns script text into tokens, one at a time, because the grammar's actions change what counts as a keyword.
// It keeps the place of the compile's diagnostics up to date: a line is current until the token after its end is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/compiler/front/keywords.h"
#include "engine/compiler/front/metacommands.h"
#include "engine/compiler/front/source_input.h"

namespace kx::compiler {

class moxParser;
union StackValue;
struct Name;
struct ScannedName;

class moxScanner {
public:
    /// `input` has been opened.
    moxScanner(moxParser& parser, SourceInput& input);

    /// The next token, with its value if it has one. The text ends with END_OF_TEXT, and after that END_OF_INPUT.
    Token Lex(StackValue& value);

    /// The last token as it was written; empty for the end of a line.
    std::string_view tokenText() const;
    int sourceLine() const { return input_.sourceLine(); }
    platform::ScriptEncoding sourceEncoding() const { return input_.encoding(); }

    /// While this is on, every word but End is a name.
    void SetMemberNameMode(bool on) { memberNameMode_ = on; }
    void EnableKeywordGroup(uint8_t group) { keywordGroups_ |= group; }
    void DisableKeywordGroup(uint8_t group) { keywordGroups_ &= ~group; }

    /// Delivers END_OF_TEXT once more, after a declaration has used it as its line end.
    void repeatEndOfText() { endDelivered_ = false; }

    /// Reports that a token, or the nesting of the text, is beyond the compiler's limits.
    void ReportOverflow();

private:
    enum class Condition {
        Normal,
        Member,        ///< Among the dots, bangs and member names that follow an object.
        AfterOperand,  ///< Behind a possible object, where the host lets blanks stand before a dot or bang.
    };

    // Each of these reads on from the cursor. Those that may give nothing have then skipped something.
    std::optional<Token> scanNormal(StackValue& value);
    std::optional<Token> scanMember(StackValue& value);
    std::optional<Token> scanAfterOperand();
    std::optional<Token> scanEndOfFile();
    std::optional<Token> scanBracketedName(StackValue& value);
    Token scanWord(StackValue& value);
    Token scanRem();
    Token scanNumber(StackValue& value);
    Token scanDateOrNumberSign(StackValue& value);
    Token scanString(StackValue& value);
    Token scanOperator();
    void skipComment();
    void skipUnknownCharacter();
    void skipSpace();
    void skipSpaceAndContinuations();

    Token LookupWord(const ScannedName& name, bool isMember, StackValue& value);
    /// `isAscii` if `word` is known to have no character that needs checking.
    Name makeName(std::string_view word, bool isAscii = false);
    /// Spells the name in the code page, and cuts a long name short.
    std::string_view checkName(std::string_view word);
    /// `word` in the code page, which has every letter that a name may take, whether its file is in the code page or
    /// in UTF-8: so a name is the same in either, and folds its case as LCase and UCase do. Reports the first character
    /// that no name may have, and then gives `word` as it stands.
    std::string_view spellName(std::string_view word);
    void endOperand(bool hadSuffix = false);
    void advanceTo(const char* end);

    moxParser& parser_;
    SourceInput& input_;
    const char*& cursor_ = input_.cursor;
    Metacommands metacommands_;

    const char* tokenStart_ = cursor_;
    std::string literal_;
    /// Names whose spelling in the code page differs from their text, for the rest of the compile.
    std::unordered_set<std::string> spelledNames_;
    Condition condition_ = Condition::Normal;
    uint8_t keywordGroups_ = keyword_group::kTakesDollar;
    bool memberNameMode_ = false;
    bool lineEnded_ = false;
    bool endDelivered_ = false;
};

}  // namespace kx::compiler
