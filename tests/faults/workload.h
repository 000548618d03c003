// A script that uses every kind of storage the engine has, and what it prints.
#pragma once

namespace kx::test {

/// It needs the classes of tests/embedding/shapes, and `kLibraryScript` compiled as "words.kxs".
inline constexpr const char* kWorkload = R"(
Declare Function Shout BasicLib "words" (text As String) As String
Declare Function strlen Lib "libc.so.6" (ByVal text As String) As Long
Type Entry
    Title As String
    Code As String * 4
    Value As Variant
    Owner As Shape
End Type
Global Log1 As String
Global Totals(1 To 3) As Long
Global Latest As Entry
Dim Names(2) As String
Const Greeting = "Hello, " & "world"

Function Reversed(text As String) As String
    If Len(text) < 2 Then Reversed = text Else Reversed = Reversed(Mid$(text, 2)) & Left$(text, 1)
End Function

Function Describe(item As Variant) As Variant
    Static history As String
    history = history & "."
    Describe = history & VarType(item) & ":" & item
End Function

Sub Records
    Dim list() As Entry, copy As Entry, i As Integer
    For i = 1 To 3
        ReDim Preserve list(1 To i)
        list(i).Title = "entry" & Str$(i)
        list(i).Code = String$(i, "x") & "...."
        list(i).Value = list(i).Title & "!"
        Set list(i).Owner = New Shape
        Totals(i) = i * 100
    Next
    copy = list(2)
    Latest = list(3)
    Erase list
    Print copy.Title; copy.Code; copy.Value; Latest.Value; Totals(3)
End Sub

Sub Texts
    Dim v, w, s As String
    v = "12": w = v: v = v + w & 3.5
    s = Greeting
    Mid$(s, 1, 5) = UCase$("howdy")
    Names(1) = Reversed("abcdef")
    Log1 = Log1 & Names(1) & Space$(300)
    Select Case Trim$(Log1)
        Case "a" To "e": Print "early"
        Case Else: Print s; " "; Names(1); " "; v; " "; Len(Log1)
    End Select
    Print Describe(v); Describe(7); v Like 1212 & "*"; v > 1; CDbl(w) / 8
    Print Format$(1234.5, "#,##0.00"); " "; Format(DateSerial(2001, 2, 3), "yyyy-mm-dd"); " "; Hex(255); Val("1e2")
    Print Shout(s); strlen(s); Len(CVar(123)); StrComp(10, 9); Format(1, "Yes/No")
End Sub

Sub Files
    Dim row As String, field, number As Long
    Open "notes.txt" For Output As #1
    Print #1, "first line"
    Write #1, "second", 22
    Close #1
    Open "notes.txt" For Input As #1
    Line Input #1, row
    Input #1, field, number
    Close
    Print row; field; number
End Sub

Sub Objects
    Dim q As New Square, b As New Bag, held
    q.Size = 3
    Set held = b
    b.b(1, 2).c = 5
    Print q.Area & " " & q.Kind("seven") & " " & b!Field & " " & VarType(held)
End Sub

Sub Trapped
    Dim held(3) As String
    On Error GoTo handler
    held(0) = "kept"
    held(4) = "lost"
    Exit Sub
handler:
    If Err <> 9 Then Error Err
    Print held(0); " "; Error$; Command$
    Resume Next
End Sub

Sub Main
    Log1 = ""
    Records
    Texts
    Files
    Objects
    Trapped
End Sub
)";

// `calls` belongs to the module, not to the function, so the text passes through an array of
// strings in the library's own storage on its way to the result. The workload passes "HOWDY,
// world" and prints "HOWDY, WORLD!". The workload declares Shout with one String parameter and a
// String result, so a change of its signature has to be made in both scripts.
inline constexpr const char* kLibraryScript = R"(
Dim calls(1) As String
Function Shout(text As String) As String
    calls(0) = text
    Shout = UCase$(calls(0)) & "!"
End Function
)";

// One line for each Print that is reached, so a change to the script has to be traced here too. In
// the second line v is "12" + "12" & 3.5, thus 12123.5, and 306 is the 6 letters of "fedcba" with
// 300 spaces; Main empties Log1 first, or a later run could count more. StrComp(10, 9) gives -1
// because the two are compared as text. In the last line held(4) lies past the bound 3 and raises
// error 9, the handler prints, and "; done" is the command text that ShapesHost::run passes.
inline constexpr const char* kWorkloadOutput =
    "entry 2xx..entry 2!entry 3! 300 \n"
    "HOWDY, world fedcba 12123.5  306 \n"
    ".8:12123.5..2:7-1 -1  1.5 \n"
    "1,234.50 2001-02-03 FF 100 \n"
    "HOWDY, WORLD! 12  3 -1 Yes\n"
    "first linesecond 22 \n"
    "9 2 5 9\n"
    "kept Subscript out of range; done\n";

}  // namespace kx::test
