// The numbers of the help topics. Hosts' help files are built on them, so a word can only be added at the end.
#include <kx/help.h>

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

uint32_t FindTopic(std::string_view keyword) {
    for (size_t rank = 0; rank < std::size(kWords); ++rank) {
        if (platform::EqualsIgnoringCase(keyword, kWords[rank])) return kFirstWordNumber + kWordNumberStep * rank;
    }
    for (const auto& [key, number] : kTopics) {
        if (platform::EqualsIgnoringCase(keyword, key)) return number;
    }
    return 0;
}

}  // namespace

}  // namespace kx::host

uint32_t MOXHELPCONTEXT(const char* keyword) noexcept {
    const std::string_view word = keyword ? keyword : "";
    const uint32_t number = kx::host::FindTopic(word);
    return number == 0 && word.ends_with('(') ? kx::host::FindTopic(word.substr(0, word.size() - 1)) : number;
}
