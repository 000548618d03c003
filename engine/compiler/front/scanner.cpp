#include "engine/compiler/front/scanner.h"

#include <utility>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/front/characters.h"
#include "engine/compiler/front/number_literals.h"
#include "engine/compiler/front/stack_value.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/services.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "platform/text/utf8.h"

namespace kx::compiler {

/// A name without its suffix, measured, hashed for the keyword table and checked for characters beyond ASCII in one
/// pass.
struct ScannedName {
    const char* end;
    uint32_t hash;
    bool isAscii;
};

namespace {

constexpr size_t kMaxNameLength = 40;
/// Of anything but a string literal; comments count too.
constexpr ptrdiff_t kMaxTokenLength = 1023;

/// The character of the source at `at` as it was written. In a file in UTF-8, which is well-formed throughout, it is
/// the whole character that the byte at `at` is a part of; in any other, each byte is a character of the code page.
std::string_view WrittenCharacter(const char* at, platform::ScriptEncoding encoding) {
    const auto isContinuation = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
    if (static_cast<signed char>(*at) >= 0 || encoding != platform::ScriptEncoding::Utf8) return {at, 1};

    // Every text starts with an LF and ends with kEndOfText, neither of which continues a character.
    while (isContinuation(*at)) --at;
    size_t length = 1;
    while (isContinuation(at[length])) ++length;
    return {at, length};
}

constexpr Token TokenOf(char character) {
    return static_cast<Token>(character);
}

constexpr TypeCode SuffixType(char suffix) {
    switch (suffix) {
        case '$': return TypeCode::String;
        case '%': return TypeCode::Integer;
        case '&': return TypeCode::Long;
        case '!': return TypeCode::Single;
        case '#': return TypeCode::Double;
        case '@': return TypeCode::Currency;
        default: return TypeCode::None;
    }
}

constexpr bool IsSuffix(char character) {
    return SuffixType(character) != TypeCode::None;
}

constexpr bool IsDotOrBang(char character) {
    return character == '.' || character == '!';
}

constexpr bool StartsMemberName(char character) {
    return StartsName(character) || character == '[';
}

bool StartsMemberAccess(const char* text) {
    return IsDotOrBang(text[0]) && StartsMemberName(text[1]);
}

const char* SkipBlanks(const char* text) {
    while (IsBlank(*text)) ++text;
    return text;
}

const char* EndOfLine(const char* text) {
    while (!IsLineEnd(*text)) ++text;
    return text;
}

ScannedName ScanName(const char* text) {
    uint32_t hash = 0;
    unsigned char allBits = 0;
    for (; ContinuesName(*text); ++text) {
        hash = AddToWordHash(hash, *text);
        allBits |= static_cast<unsigned char>(*text);
    }
    return {text, hash, allBits < 0x80};
}

/// Goes past a type suffix, unless that is the bang of a member access.
inline const char* SkipSuffix(const char* text) {
    return IsSuffix(*text) && !StartsMemberAccess(text) ? text + 1 : text;
}

/// Goes past the blanks at `text` and, if "_" and perhaps a comment end the line there, on to the next line.
inline const char* SkipBlanksAndContinuation(const char* text) {
    text = SkipBlanks(text);
    if (*text != '_') return text;
    const char* end = SkipBlanks(text + 1);
    if (*end == '\'') end = EndOfLine(end);
    return *end == '\n' ? end + 1 : text;
}

/// The `closing` character of the token that opens at `text`, or null if there is none or nothing stands between.
const char* FindClosing(const char* text, char closing) {
    for (const char* end = text + 1; end - text < kMaxTokenLength && !IsLineEnd(*end); ++end) {
        if (*end == closing) return end > text + 1 ? end : nullptr;
    }
    return nullptr;
}

}  // namespace

moxScanner::moxScanner(moxParser& parser, SourceInput& input)
    : parser_(parser), input_(input), metacommands_(input, parser.diagnostics) {}

Token moxScanner::Lex(StackValue& value) {
    if (lineEnded_) {
        lineEnded_ = false;
        ++parser_.diagnostics.place.line;
    }
    while (true) {
        if (condition_ != Condition::Member && IsBlank(*cursor_)) skipSpace();
        tokenStart_ = cursor_;
        const std::optional<Token> token = condition_ == Condition::Normal   ? scanNormal(value)
                                           : condition_ == Condition::Member ? scanMember(value)
                                                                             : scanAfterOperand();
        if (token) return *token;
    }
}

std::string_view moxScanner::tokenText() const {
    return lineEnded_ ? std::string_view{} : std::string_view{tokenStart_, cursor_};
}

void moxScanner::ReportOverflow() {
    parser_.diagnostics.report(Error::ParsingError, "Syntax Error");
}

// Every token ends here, so it is kept inline whatever the compiler makes of the code around it.
[[gnu::always_inline]] inline void moxScanner::advanceTo(const char* end) {
    cursor_ = end;
    if (end - tokenStart_ > kMaxTokenLength) ReportOverflow();
}

[[gnu::always_inline]] inline std::optional<Token> moxScanner::scanNormal(StackValue& value) {
    const char first = *cursor_;
    if (StartsName(first)) return scanWord(value);
    // Only these can start a number.
    if (platform::IsDigit(first) || ((first == '.' || first == '&') && StartsNumber(cursor_))) return scanNumber(value);

    switch (first) {
        case '\n':
            ++cursor_;
            lineEnded_ = true;
            return Token::END_OF_LINE;
        case ')':
        case ']':
            ++cursor_;
            endOperand();
            return TokenOf(first);
        case '.':
        case '!':
            if (StartsMemberAccess(cursor_++)) condition_ = Condition::Member;
            return TokenOf(first);
        case '(':
        case ',':
        case ';':
        case '=':
        case '+':
        case '-':
        case '*':
        case '/':
        case '\\':
        case '^':
        case '&': return TokenOf(*cursor_++);
        case '<':
        case '>':
        case ':': return scanOperator();
        case '"': return scanString(value);
        case '#': return scanDateOrNumberSign(value);
        case '[': return scanBracketedName(value);
        case kEndOfText: return scanEndOfFile();
        case '\'': skipComment(); return std::nullopt;
        default: skipUnknownCharacter(); return std::nullopt;
    }
}

std::optional<Token> moxScanner::scanMember(StackValue& value) {
    if (IsDotOrBang(*cursor_)) return *cursor_++ == '.' ? Token::MEMBER_DOT : TokenOf('!');

    condition_ = Condition::Normal;
    if (!StartsName(*cursor_)) return std::nullopt;

    const ScannedName name = ScanName(cursor_);
    advanceTo(SkipSuffix(name.end));
    endOperand(cursor_ != name.end);
    return LookupWord(name, true, value);
}

std::optional<Token> moxScanner::scanAfterOperand() {
    condition_ = Condition::Normal;
    if (IsDotOrBang(*cursor_)) {
        const char* next = cursor_ + 1;
        while (IsBlank(*next)) next = SkipBlanksAndContinuation(next);
        if (StartsMemberName(*next)) condition_ = Condition::Member;
    }
    return std::nullopt;
}

std::optional<Token> moxScanner::scanEndOfFile() {
    if (input_.ScannerWrap()) return std::nullopt;
    return std::exchange(endDelivered_, true) ? Token::END_OF_INPUT : Token::END_OF_TEXT;
}

std::optional<Token> moxScanner::scanBracketedName(StackValue& value) {
    const char* closing = FindClosing(cursor_, ']');
    if (closing == nullptr) {
        skipUnknownCharacter();
        return std::nullopt;
    }
    value.name = makeName({cursor_ + 1, closing});
    cursor_ = closing + 1;
    endOperand();
    return Token::IDENTIFIER;
}

[[gnu::always_inline]] inline Token moxScanner::scanWord(StackValue& value) {
    const char* const start = cursor_;
    const ScannedName name = ScanName(start);
    advanceTo(name.end);
    const std::string_view word{start, name.end};

    // A named argument may begin a continuation line.
    const bool colonFollows = name.end[0] == ':' && name.end[1] != '=';
    if (colonFollows && start[-1] == '\n' && FindKeyword(word, name.hash) == nullptr &&
        !IsBuiltinName(parser_.instance, word)) {
        value.name = {name.isAscii ? word : spellName(word), {}};
        return Token::LABEL;
    }
    if (MatchesLetters(word, "rem") && !IsSuffix(*name.end) && *name.end != '.') return scanRem();

    cursor_ = SkipSuffix(name.end);
    const Token token = LookupWord(name, memberNameMode_, value);
    if (token == Token::IDENTIFIER) endOperand(cursor_ != name.end);
    return token;
}

/// Only a blank makes the rest of the line a comment. Any other character merely ends the word.
Token moxScanner::scanRem() {
    if (!IsLineEnd(*cursor_)) advanceTo(IsBlank(*cursor_) ? EndOfLine(cursor_) : cursor_ + 1);
    return Token::REM_LINE;
}

Token moxScanner::scanNumber(StackValue& value) {
    const NumberLiteral literal = ReadNumberLiteral(cursor_);
    advanceTo(literal.end);
    if (Failed(literal.error)) parser_.diagnostics.report(literal.error);
    value.value = literal.value;
    return Token::NUMBER;
}

Token moxScanner::scanDateOrNumberSign(StackValue& value) {
    if (const char* closing = FindClosing(cursor_, '#')) {
        if (const std::optional<double> serial = UpperLayers().parseDateText({cursor_ + 1, closing}, false)) {
            cursor_ = closing + 1;
            value.value = MakeDateConstant(*serial);
            return Token::NUMBER;
        }
    }
    return TokenOf(*cursor_++);
}

Token moxScanner::scanString(StackValue& value) {
    cursor_ = ReadStringLiteral(cursor_ + 1, metacommands_.escapes(), literal_, parser_.diagnostics);
    value.text = literal_;
    return Token::STRING_LITERAL;
}

Token moxScanner::scanOperator() {
    static constexpr struct {
        std::string_view text;
        Token token;
    } kPairs[] = {
        {"<=", Token::LESS_OR_EQUAL}, {">=", Token::GREATER_OR_EQUAL},
        {"<>", Token::NOT_EQUAL},     {"><", Token::NOT_EQUAL},
        {":=", Token::NAMED},
    };
    for (const auto& pair : kPairs) {
        if (cursor_[0] == pair.text[0] && cursor_[1] == pair.text[1]) {
            cursor_ += pair.text.size();
            return pair.token;
        }
    }
    return TokenOf(*cursor_++);
}

void moxScanner::skipComment() {
    constexpr std::string_view kMetacommandMark = "'$";
    advanceTo(EndOfLine(cursor_));
    const std::string_view comment = tokenText();
    if (comment.starts_with(kMetacommandMark)) {
        metacommands_.DispatchMetacommand(comment.substr(kMetacommandMark.size()));
    }
}

void moxScanner::skipUnknownCharacter() {
    const std::string_view character = WrittenCharacter(cursor_, input_.fileEncoding());
    parser_.diagnostics.reportFirst(Error::UnknownCharacter, character);
    cursor_ = character.data() + character.size();
}

/// From a blank on. Most runs of blanks end in something other than "_", and take a single step.
[[gnu::always_inline]] inline void moxScanner::skipSpace() {
    const char* end = SkipBlanks(cursor_);
    if (*end == '_') [[unlikely]] {
        skipSpaceAndContinuations();
        return;
    }
    tokenStart_ = cursor_;
    advanceTo(end);
}

/// Each run of blanks, with the line end that "_" continues, counts as a token for the length limit.
void moxScanner::skipSpaceAndContinuations() {
    do {
        tokenStart_ = cursor_;
        advanceTo(SkipBlanksAndContinuation(cursor_));
        if (cursor_[-1] == '\n') ++parser_.diagnostics.place.line;
    } while (IsBlank(*cursor_));
}

/// The token is the text from tokenStart_ to the cursor: `name`, and perhaps a suffix.
[[gnu::always_inline]] inline Token moxScanner::LookupWord(const ScannedName& name, bool isMember, StackValue& value) {
    const std::string_view word{tokenStart_, cursor_};
    const char last = word.back();
    const bool hasSuffix = IsSuffix(last) && last != '@';
    // With "@" behind it even a keyword is a name.
    const Keyword* keyword = last == '@' ? nullptr : FindKeyword({tokenStart_, name.end}, name.hash);

    const bool isKeyword = keyword != nullptr && (!isMember || keyword->token == Token::END) &&
                           (keyword->groups == 0 || (keyword->groups & keywordGroups_) != 0);
    if (!isKeyword) {
        value.name = makeName(word, name.isAscii);
        return Token::IDENTIFIER;
    }

    value.flag = last == '$';
    const bool takesSuffix = last == '$' && (keyword->groups & keyword_group::kTakesDollar) != 0;
    if (keyword->token == Token::RESERVED || (hasSuffix && !takesSuffix)) {
        parser_.diagnostics.report(Error::ReservedWord, keyword->name);
    }
    return keyword->token;
}

[[gnu::always_inline]] inline Name moxScanner::makeName(std::string_view word, bool isAscii) {
    const TypeCode suffixType = word.size() > 1 ? SuffixType(word.back()) : TypeCode::None;
    if (suffixType != TypeCode::None) word.remove_suffix(1);
    if (!isAscii || word.size() > kMaxNameLength) [[unlikely]]
        word = checkName(word);
    return {word, suffixType};
}

std::string_view moxScanner::checkName(std::string_view word) {
    word = spellName(word);
    if (word.size() > kMaxNameLength) {
        word = platform::WholeCharactersPrefix(word, kMaxNameLength, platform::kNameEncoding);
        parser_.diagnostics.report(Error::NameTruncated, word);
    }
    return word;
}

std::string_view moxScanner::spellName(std::string_view word) {
    const platform::ScriptEncoding encoding = input_.fileEncoding();
    const platform::TextReading reading =
        encoding == platform::ScriptEncoding::Utf8 ? platform::TextReading::Utf8 : platform::TextReading::CodePage;
    std::string spelt;
    bool isSpeltAsWritten = true;
    for (size_t at = 0; at < word.size();) {
        const platform::ScriptCharacter character = platform::FrontCharacter(word.substr(at), reading);
        // A NUL, which brackets let in, would cut the name short wherever the module stores it.
        const char byte = character.inCodePage.value_or('\0');
        const bool isPlain = byte != '\0' && static_cast<unsigned char>(byte) < 0x80;
        if (!isPlain && !platform::IsLetterOrDigit(byte)) {
            parser_.diagnostics.report(Error::UnknownCharacter, WrittenCharacter(word.data() + at, encoding));
            return word;
        }
        isSpeltAsWritten = isSpeltAsWritten && character.length == 1;
        spelt += byte;
        at += character.length;
    }
    if (isSpeltAsWritten) return word;
    return *spelledNames_.insert(std::move(spelt)).first;
}

/// What was just read may be an object, so a dot or bang behind it leads to a member.
inline void moxScanner::endOperand(bool hadSuffix) {
    if (!hadSuffix && StartsMemberAccess(cursor_)) {
        condition_ = Condition::Member;
    } else if (parser_.instance.has(MOX_INSTANCE_BRACKET_MEMBERS)) {
        condition_ = Condition::AfterOperand;
    }
}

}  // namespace kx::compiler
