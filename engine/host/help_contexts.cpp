// The numbers of the help topics. Hosts' help files are built on them, so a word can only be added at the end.
#include <kx/help.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/exports/entries.h"
#include "platform/text/code_page.h"

namespace kx::host {

namespace {

// clang-format off
/// The words of the language, whose topics are numbered in this order.
constexpr char kWords[][21] = {
    "abs", "appactivate", "asc", "assert", "atn", "beep", "beginDialog", "button", "buttongroup", "call",
    "cancelButton", "caption", "ccur", "cdbl", "chdir", "chdrive", "checkbox", "chr", "cint", "classlist",
    "clipboard", "clng", "close", "combobox", "command", "const", "cos", "CreateObject", "csng", "cstr", "cstrings",
    "curdir", "cvar", "cvdate", "date(", "date", "dateserial", "datevalue", "day", "ddeappreturncode", "ddeexecute",
    "ddeinitiate", "ddepoke", "dderequest", "ddeterminate", "declare", "defType", "DerivedTrigFunctions", "dialog(",
    "dialog", "dim", "dir", "dlgcontrolid", "dlgenable(", "dlgenable", "dlgend", "dlgfocus(", "dlgfocus",
    "dlglistboxarray(", "dlglistboxarray", "dlgsetpicture", "dlgtext(", "dlgtext", "dlgvalue(", "dlgvalue",
    "dlgvisible(", "dlgvisible", "do", "doevents", "dropcombobox", "droplistbox", "environ", "eof", "erase", "erl",
    "err(", "err", "error(", "error", "exit", "exp", "fileattr", "filecopy", "filedatetime", "filelen", "fix",
    "for", "format", "freefile", "function", "fv", "get", "getattr", "getfield", "getobject", "global", "goto",
    "groupbox", "hex", "hour", "if", "include", "input(", "input", "inputbox", "instr", "int", "ipmt", "irr", "is",
    "isdate", "isempty", "ismissing", "isnull", "isnumeric", "kill", "lbound", "lcase", "left", "len", "let",
    "like", "line", "listbox", "loc", "lock", "lof", "log", "lset", "ltrim", "me", "mid(", "mid", "minute", "mkdir",
    "month", "msgbox(", "msgbox", "name", "new", "nocstrings", "nothing", "now", "npv", "null", "objectclass",
    "oct", "okbutton", "onError", "onGoTo", "open", "optionBase", "optionbutton", "optioncompare", "optionexplicit",
    "optiongroup", "passwordbox", "picture", "pmt", "ppmt", "print", "pushbutton", "put", "pv", "randomize", "rate",
    "redim", "rem", "reset", "resume", "right", "rmdir", "rnd", "rset", "rtrim", "second", "seek(", "seek",
    "select", "sendkeys", "set", "setattr", "setfield", "sgn", "shell", "sin", "space", "spc", "sqlclose",
    "sqlerror", "sqlexecquery", "sqlgetschema", "sqlopen", "sqlrequest", "sqlretrieve", "sqlretrievetofile", "sqr",
    "static", "staticcombobox", "stop", "str", "strcomp", "string", "sub", "tab", "tan", "text", "textbox", "time(",
    "time", "timer", "timeserial", "timevalue", "trappableErrors", "trim", "type", "typeof", "ubound", "ucase",
    "unlock", "val", "vartype", "weekday", "while", "width", "with", "write"};

/// The topics with numbers of their own.
constexpr struct { char key[16]; uint32_t number; } kTopics[] = {
    {"main_index", 8}, {"abc_contents", 16}, {"funclist", 30000}, {"aryfuncs", 30025}, {"cmpdirects", 30050},
    {"ctlflow", 30075}, {"dtfuncs", 30100}, {"decls", 30125}, {"dboxes", 30150}, {"dlgfuncs", 30175},
    {"dyndlgfuncs", 30200}, {"ddelist", 30225}, {"envfuncs", 30250}, {"errfuncs", 30275}, {"fileslist", 30300},
    {"diskdirfuncs", 30325}, {"filefuncs", 30375}, {"iofuncs", 30400}, {"mathfunc", 30425}, {"finfuncs", 30450},
    {"numfuncs", 30475}, {"trigfuncs", 30500}, {"objfuncs", 30525}, {"odbcfuncs", 30530}, {"scrniofuncs", 30550},
    {"stringlist", 30575}, {"stringfuncs", 30600}, {"cvtfuncs", 30625}, {"variantfuncs", 30650},
    {"overlist", 40000}, {"integrator", 40010}, {"conventions", 40025}, {"helpconventions", 40050},
    {"examples", 40060}, {"compareMOX", 40065}, {"MOXvsOthers", 40070}, {"datatypes", 40075},
    {"typeconversion", 40100}, {"dynamicarrays", 40125}, {"variantdatatype", 40150}, {"dialogboxes", 40175},
    {"dlgfuncandstat", 40200}, {"dde", 40225}, {"errorhandling", 40250}, {"moxerrors", 40275},
    {"usererrors", 40300}, {"expressions", 40325}, {"objecthandling", 40350}, {"demos", 60000},
    {"techsupport", 80000}, {"versions", 800010}, {"year", 15950}};
// clang-format on

constexpr uint32_t kFirstWordNumber = 10050;
constexpr uint32_t kWordNumberStep = 25;

constexpr size_t kKeywordCount = std::size(kWords) + std::size(kTopics);

/// Keywords are numbered words first, then topics. The tables hold no pointer, which would have to be relocated at
/// every start.
constexpr std::string_view TextOf(size_t keyword) {
    return keyword < std::size(kWords) ? kWords[keyword] : kTopics[keyword - std::size(kWords)].key;
}

constexpr uint32_t NumberOf(size_t keyword) {
    if (keyword >= std::size(kWords)) return kTopics[keyword - std::size(kWords)].number;
    return kFirstWordNumber + kWordNumberStep * static_cast<uint32_t>(keyword);
}

/// The order of the search: bytes compared after folding to lower case, so that "date" comes before "date(".
constexpr bool Precedes(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(platform::ToLower(x)) < static_cast<unsigned char>(platform::ToLower(y));
    });
}

/// Every keyword, in the order of the search.
constexpr auto kSorted = [] {
    std::array<uint16_t, kKeywordCount> keywords{};
    for (size_t keyword = 0; keyword < kKeywordCount; ++keyword) keywords[keyword] = static_cast<uint16_t>(keyword);
    std::sort(keywords.begin(), keywords.end(), [](size_t a, size_t b) { return Precedes(TextOf(a), TextOf(b)); });
    return keywords;
}();
static_assert(kKeywordCount == 279);

/// A binary search. A function form that has no entry of its own finds the word without its parenthesis where the
/// search ends, unless it ends on the first entry.
uint32_t FindTopic(std::string_view keyword) {
    int low = 0;
    int high = static_cast<int>(kSorted.size()) - 1;
    int probe = 0;
    while (low <= high) {
        probe = (low + high) / 2;
        const std::string_view entry = TextOf(kSorted[probe]);
        if (platform::EqualsIgnoringCase(keyword, entry)) return NumberOf(kSorted[probe]);
        if (Precedes(keyword, entry)) {
            high = probe - 1;
        } else {
            low = probe + 1;
        }
    }
    if (probe == 0 || !keyword.ends_with('(')) return 0;

    const std::string_view word = keyword.substr(0, keyword.size() - 1);
    for (const int candidate : {probe - 1, probe}) {
        if (platform::EqualsIgnoringCase(word, TextOf(kSorted[candidate]))) return NumberOf(kSorted[candidate]);
    }
    return 0;
}

}  // namespace

}  // namespace kx::host

uint32_t kx::host::entries::MOXHELPCONTEXT(const char* keyword) {
    return kx::host::FindTopic(keyword ? keyword : "");
}
