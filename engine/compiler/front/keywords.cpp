/*
 * Finds the keyword that a word spells, in any mix of upper and lower case. The keywords stand in
 * one table, and a hash table built from it at compile time holds their indexes, so nothing has to
 * be set up at run time. A lookup starts at the slot given by the word's hash and walks on until
 * the letters match or an empty slot shows that the word is no keyword. Building and searching
 * must therefore use the same hash and the same steps.
 */
#include "engine/compiler/front/keywords.h"

#include <algorithm>
#include <array>

namespace kx::compiler {

namespace {

using namespace keyword_group;

// The alphabetical order is for the reader: lookups go through kSlots, so an entry may stand
// anywhere. Two spellings can share a token, as "button" and "pushbutton" do, and one word can
// belong to two groups, as "text" does. Groups are not tested here; whoever calls FindKeyword has
// to look at them.
constexpr Keyword KeywordTable[] = {
    {"abs", Token::ABS},
    {"access", Token::ACCESS},
    {"alias", Token::ALIAS},
    {"and", Token::AND},
    {"any", Token::ANY},
    {"append", Token::APPEND},
    {"as", Token::AS},
    {"assert", Token::ASSERT},
    {"base", Token::BASE, kOption},
    {"basiclib", Token::BASICLIB},
    {"begin", Token::BEGIN},
    {"binary", Token::BINARY},
    {"button", Token::PUSHBUTTON, kDialog},
    {"buttongroup", Token::BUTTONGROUP, kDialog},
    {"byref", Token::BYREF},
    {"byval", Token::BYVAL},
    {"call", Token::CALL},
    {"cancelbutton", Token::CANCELBUTTON, kDialog},
    {"caption", Token::CAPTION, kDialog},
    {"case", Token::CASE},
    {"ccur", Token::CCUR},
    {"cdbl", Token::CDBL},
    {"checkbox", Token::CHECKBOX, kDialog},
    {"cint", Token::CINT},
    {"clng", Token::CLNG},
    {"close", Token::CLOSE},
    {"combobox", Token::COMBOBOX, kDialog},
    {"compare", Token::COMPARE, kOption},
    {"const", Token::CONST},
    {"crtemit", Token::CRTEMIT, kDormant},
    {"csng", Token::CSNG},
    {"cstr", Token::CSTR},
    {"currency", Token::CURRENCY},
    {"cvar", Token::CVAR},
    {"cvdate", Token::CVDATE},
    {"date", Token::DATE, kTakesDollar},
    {"declare", Token::DECLARE},
    {"defcur", Token::DEFCUR},
    {"defdbl", Token::DEFDBL},
    {"defint", Token::DEFINT},
    {"deflng", Token::DEFLNG},
    {"defsng", Token::DEFSNG},
    {"defstr", Token::DEFSTR},
    {"defvar", Token::DEFVAR},
    {"dialog", Token::DIALOG},
    {"dim", Token::DIM},
    {"do", Token::DO},
    {"double", Token::DOUBLE},
    {"dropcombobox", Token::DROPCOMBOBOX, kDialog},
    {"droplistbox", Token::DROPLISTBOX, kDialog},
    {"else", Token::ELSE},
    {"elseif", Token::ELSEIF},
    {"emit", Token::EMIT, kDormant},
    {"end", Token::END},
    {"eqv", Token::EQV},
    {"erase", Token::ERASE},
    {"err", Token::ERR},
    {"error", Token::ERROR, kTakesDollar},
    {"exit", Token::EXIT},
    {"explicit", Token::EXPLICIT, kOption},
    {"for", Token::FOR},
    {"function", Token::FUNCTION},
    {"get", Token::GET},
    {"getcurvalues", Token::GETCURVALUES},
    {"global", Token::GLOBAL},
    {"gosub", Token::RESERVED},
    {"goto", Token::GOTO},
    {"groupbox", Token::GROUPBOX, kDialog},
    {"if", Token::IF},
    {"imp", Token::IMP},
    {"input", Token::INPUT, kTakesDollar},
    {"instr", Token::INSTR, kTakesDollar},
    {"integer", Token::INTEGER},
    {"is", Token::IS},
    {"lbound", Token::LBOUND},
    {"len", Token::LEN},
    {"let", Token::LET},
    {"lib", Token::LIB},
    {"like", Token::LIKE},
    {"line", Token::LINE},
    {"listbox", Token::LISTBOX, kDialog},
    {"local", Token::LOCAL},
    {"lock", Token::LOCK},
    {"long", Token::LONG},
    {"loop", Token::LOOP},
    {"lset", Token::LSET},
    {"mid", Token::MID, kTakesDollar},
    {"mod", Token::MOD},
    {"name", Token::NAME},
    {"new", Token::NEW},
    {"next", Token::NEXT},
    {"noecho", Token::NOECHO},
    {"not", Token::NOT},
    {"nothing", Token::NOTHING},
    {"null", Token::NULL_WORD},
    {"okbutton", Token::OKBUTTON, kDialog},
    {"on", Token::ON},
    {"open", Token::OPEN},
    {"option", Token::OPTION},
    {"optional", Token::OPTIONAL},
    {"optionbutton", Token::OPTIONBUTTON, kDialog},
    {"optiongroup", Token::OPTIONGROUP, kDialog},
    {"or", Token::OR},
    {"output", Token::OUTPUT},
    {"paramarray", Token::PARAMARRAY},
    {"picture", Token::PICTURE, kDialog},
    {"preserve", Token::PRESERVE},
    {"print", Token::PRINT},
    {"private", Token::PRIVATE},
    {"pushbutton", Token::PUSHBUTTON, kDialog},
    {"put", Token::PUT},
    {"random", Token::RANDOM},
    {"read", Token::READ},
    {"redim", Token::REDIM},
    {"resume", Token::RESUME},
    {"return", Token::RESERVED},
    {"rset", Token::RSET},
    {"seek", Token::SEEK},
    {"select", Token::SELECT},
    {"set", Token::SET},
    {"shared", Token::SHARED},
    {"single", Token::SINGLE},
    {"spc", Token::SPC},
    {"static", Token::STATIC},
    {"staticcombobox", Token::STATICCOMBOBOX, kDialog},
    {"step", Token::STEP},
    {"stop", Token::STOP},
    {"strcomp", Token::STRCOMP, kTakesDollar},
    {"string", Token::STRING, kTakesDollar},
    {"sub", Token::SUB},
    {"tab", Token::TAB},
    {"text", Token::TEXT, kDialog | kOption},
    {"textbox", Token::TEXTBOX, kDialog},
    {"then", Token::THEN},
    {"time", Token::TIME, kTakesDollar},
    {"to", Token::TO},
    {"type", Token::TYPE},
    {"typeof", Token::TYPEOF},
    {"ubound", Token::UBOUND},
    {"unlock", Token::UNLOCK},
    {"until", Token::UNTIL},
    {"using", Token::USING},
    {"variant", Token::VARIANT},
    {"wend", Token::WEND},
    {"while", Token::WHILE},
    {"width", Token::WIDTH},
    {"with", Token::WITH},
    {"write", Token::WRITE},
    {"xor", Token::XOR},
};

// Far more slots than keywords. The spare ones keep the walks short, and they also end them: with
// no empty slot left, the search for an unknown word would go round for good.
constexpr size_t kSlotCount = 1024;
constexpr uint8_t kEmptySlot = UINT8_MAX;
// An index has to fit in a byte and differ from kEmptySlot. With at most 254 entries the highest
// index is 253, and the uint8_t counter that fills the slots can reach the end of the table
// without wrapping.
static_assert(std::size(KeywordTable) < kEmptySlot);

constexpr bool IsLowerCaseWord(std::string_view name) {
    return std::ranges::all_of(name, [](char c) { return c >= 'a' && c <= 'z'; });
}
// MatchesLetters folds the case of the word it is given but not of the table's name, so an entry
// with a capital letter could not be found.
static_assert(std::ranges::all_of(KeywordTable, [](const Keyword& keyword) { return IsLowerCaseWord(keyword.name); }));

// For "as" the hash is 97 * 31 + 115 = 3122, and 3122 % 1024 gives slot 50. "AS" lands there too,
// since WordHash folds the case first.
constexpr size_t HomeSlot(uint32_t hash) {
    return hash % kSlotCount;
}

/// Indexes into KeywordTable, by open addressing. Most slots are empty, so most names are done with after one look.
constexpr std::array<uint8_t, kSlotCount> kSlots = [] {
    std::array<uint8_t, kSlotCount> slots{};
    slots.fill(kEmptySlot);
    for (uint8_t index = 0; index < std::size(KeywordTable); ++index) {
        // A keyword whose home slot is taken moves on to the next free one, from the last slot
        // round to the first. FindKeyword retraces these steps.
        size_t slot = HomeSlot(WordHash(KeywordTable[index].name));
        while (slots[slot] != kEmptySlot) slot = (slot + 1) % kSlotCount;
        slots[slot] = index;
    }
    return slots;
}();

}  // namespace

// The hash must come from the same word, or the walk starts at the wrong slot and may miss the
// keyword. The result points into the static table, so it stays valid and is not to be freed.
const Keyword* FindKeyword(std::string_view word, uint32_t hash) {
    for (size_t slot = HomeSlot(hash); kSlots[slot] != kEmptySlot; slot = (slot + 1) % kSlotCount) {
        const Keyword& keyword = KeywordTable[kSlots[slot]];
        // The letters have to be compared, since different words can share a home slot or be met
        // along the walk.
        if (MatchesLetters(word, keyword.name)) return &keyword;
    }
    return nullptr;
}

}  // namespace kx::compiler
