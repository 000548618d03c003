/* The script language. Bison makes LALR(1) tables of it (skeleton.m4), and lalr_parser.cpp runs them.
 *
 * Code is emitted while the text is read, so it matters when each action runs. A state with nothing to decide reduces
 * without reading the next token; that is how an action can switch the scanner's mode for the token that follows.
 *
 * An action calls a member of ScriptActions (actions/). Its $$ is the very slot of $1, and the type tags are the
 * members of StackValue. `return Reduction::Rejected` hands over to error recovery, as if the text did not parse.
 * A syntax error has no message of its own: the rule whose `error` absorbs it reports one. */

%require "3.8"

%code {
#include "engine/compiler/front/actions/script_actions.h"
}

%token END_OF_INPUT 0
%token END_OF_TEXT END_OF_LINE REM_LINE MEMBER_DOT NAMED LESS_OR_EQUAL GREATER_OR_EQUAL NOT_EQUAL
%token <name> IDENTIFIER LABEL
%token <value> NUMBER
%token <text> STRING_LITERAL

/* The words that may be written with a "$". Their value says whether they were. */
%token <flag> DATE ERROR INPUT INSTR MID STRCOMP STRING TIME

%token ABS ACCESS ALIAS AND ANY APPEND AS ASSERT BASE BASICLIB BEGIN BINARY BUTTONGROUP BYREF BYVAL CALL CANCELBUTTON
%token CAPTION CASE CCUR CDBL CHECKBOX CINT CLNG CLOSE COMBOBOX COMPARE CONST CRTEMIT CSNG CSTR CURRENCY CVAR CVDATE
%token DECLARE DEFCUR DEFDBL DEFINT DEFLNG DEFSNG DEFSTR DEFVAR DIALOG DIM DO DOUBLE DROPCOMBOBOX DROPLISTBOX ELSE
%token ELSEIF EMIT END EQV ERASE ERR EXIT EXPLICIT FOR FUNCTION GET GETCURVALUES GLOBAL GOTO GROUPBOX IF IMP INTEGER IS
%token LBOUND LEN LET LIB LIKE LINE LISTBOX LOCAL LOCK LONG LOOP LSET MOD NAME NEW NEXT NOECHO NOT NOTHING NULL_WORD
%token OKBUTTON ON OPEN OPTION OPTIONAL OPTIONBUTTON OPTIONGROUP OR OUTPUT PARAMARRAY PICTURE PRESERVE PRINT PRIVATE
%token PUSHBUTTON PUT RANDOM READ REDIM RESUME RSET SEEK SELECT SET SHARED SINGLE SPC STATIC STATICCOMBOBOX STEP STOP SUB
%token TAB TEXT TEXTBOX THEN TO TYPE TYPEOF UBOUND UNLOCK UNTIL USING VARIANT WEND WHILE WIDTH WITH WRITE XOR

/* GoSub and Return: reserved, and part of no rule. */
%token RESERVED

/* Loosest first. A sign binds less tightly than multiplication, so 12 / -2 * 3 is 12 / -(2 * 3). */
%left IMP
%left EQV
%left XOR
%left OR
%left AND
%precedence NOT
%left '=' NOT_EQUAL '<' '>' LESS_OR_EQUAL GREATER_OR_EQUAL LIKE
%left '&'
%left '+' '-'
%precedence SIGN
%left MOD
%left '\\'
%left '*' '/'
%left '^'

/* In a dialog definition ".name" is a field or the dialog function, and never a member of a With object. */
%precedence IDENTIFIER '.'
%precedence DIALOG_NAME

%type <flag> array_mark by_value channel_lock_word input_form loop_word optional_word
%type <number> emit_word file_access file_lock file_mode redim_bounds
%type <text> argument_name dialog_function field_name group_field library_name type_field_name
%type <name> keyword_function
%type <type> as_basic_type as_type basic_type declared_type named_type optional_as_type parameter_type
%type <value> argument_value array_reference builtin_form case_item case_range_start case_selector condition
%type <value> constant_number expression for_step integer_expression literal long_expression object_operand object_value
%type <value> copy_source operation operator_operand reference scalar signed_constant string_expression truth_expression
%type <node> argument assigned_value builtin_argument channel channel_number compare_argument control_style control_text
%type <node> coordinate first_record integer_item item last_record long_item optional_integer record_length
%type <node> record_number string_item third_instr_argument
%type <list> argument_list builtin_argument_list builtin_arguments call_arguments first_argument further_arguments
%type <list> more_arguments next_argument optional_parentheses parentheses
%type <member> further_lists member member_chain member_name
%type <position> case_items goto_labels inline_else loop_tail
%type <operation> case_comparison conversion_function
%type <builtin> bound_function
%type <separator> print_control print_items print_list print_separator tab_or_spc
%type <bounds> dim_bounds
%type <caseBody> case_else_line
%type <word> sub_or_function
%type <control> control_word group_word
%type <place> control_place

%start script

%%

/* ---------------------------------------------------------------------------------------------------------------------
 * Preferred readings. The grammar is ambiguous in 74 places (make_tables.cmake pins the count). A shift wins over a
 * reduction, and of two reductions the one that stands earlier in this file; these rules stand first in order to win.
 */

no_more_items: %empty ;           /* at the end of the text, over one more empty declaration */
inline_list_goes_on: %empty ;     /* at ":", over ending the one-line If */
parentheses_follow: %empty ;      /* at "(", over a name without subscripts or arguments */
field_argument_follows: %empty ;  /* at the "=" of ".name = value", over a comparison with a With member */
field_name_follows: %empty %prec DIALOG_NAME ;
dialog_function_follows: %empty %prec DIALOG_NAME ;
bare_close: CLOSE ;               /* over a Close whose channel is missing */
bare_comma: ',' ;                 /* in "Lock #1, To 5", over a first record that is missing */

/* ---------------------------------------------------------------------------------------------------------------------
 * The script
 */

script
    : script_items no_more_items END_OF_TEXT    { procedures.endScript(); }
    ;

script_items
    : error                                     { report(Error::ErrorInStatement); }
    | script_items declaration item_end         { declarations.endModuleItem(); }
    | %empty
    ;

declaration
    : error                                     { report(Error::InvalidStatement); }
    | module_variables
    | deftype_statement
    | module_constants
    | declare_statement
    | USING STRING_LITERAL                      { report(Error::UsingUnsupported); }
    | type_block
    | REM_LINE
    | procedure
    | option_statement
    | %empty
    ;

item_end
    : END_OF_TEXT                               { statements.repeatEndOfText(); }
    | end_of_statement
    ;

end_of_statement
    : error END_OF_LINE                         { statements.reportSyntaxError(); statements.endStatement(); }
    | END_OF_LINE                               { branches.endLine(); statements.endStatement(); }
    | ':'                                       { statements.endStatement(); }
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * Procedures
 */

procedure
    : procedure_prefix procedure_name           { procedures.beginBody(); }
      parameters procedure_result end_of_statement
      statements
      END sub_or_function                       { procedures.endBody($9); }
    | procedure_prefix procedure_name error     { procedures.abandonHeader(Error::InvalidProcedureDefinition); }
      END sub_or_function
    ;

procedure_prefix
    : %empty                                    { procedures.setPrefix({}); }
    | STATIC                                    { procedures.setPrefix({.isStatic = true}); }
    | PRIVATE                                   { procedures.setPrefix({.isPrivate = true}); }
    | PRIVATE STATIC                            { procedures.setPrefix({.isPrivate = true, .isStatic = true}); }
    | STATIC PRIVATE                            { procedures.setPrefix({.isPrivate = true, .isStatic = true}); }
    ;

procedure_name
    : sub_or_function IDENTIFIER                { procedures.beginHeader($1, $2, HeaderUse::Definition); }
    | sub_or_function NEW                       { return Reduction::Rejected; }
    ;

sub_or_function
    : SUB                                       { $$ = ProcedureWord::Sub; }
    | FUNCTION                                  { $$ = ProcedureWord::Function; }
    ;

procedure_result
    : %empty                                    { procedures.defineHeader({}); }
    | as_type optional_parentheses              { if ($2 || !procedures.defineHeader($1)) return Reduction::Rejected; }
    ;

parameters: %empty | '(' ')' | '(' parameter_list ')' ;
parameter_list: parameter | parameter ',' parameter_list ;

parameter
    : optional_word by_value IDENTIFIER array_mark optional_as_type
                                                { procedures.addParameter({$2, $1}, $3, $4, $5); }
    ;

optional_word
    : %empty                                    { $$ = false; }
    | PARAMARRAY                                { $$ = false; }
    | OPTIONAL                                  { $$ = true; }
    ;

by_value
    : %empty                                    { $$ = false; }
    | BYREF                                     { $$ = false; }
    | BYVAL                                     { $$ = true; }
    ;

array_mark
    : %empty                                    { $$ = false; }
    | '(' ')'                                   { $$ = true; }
    ;

declare_statement
    : DECLARE error                             { procedures.abandonHeader(Error::InvalidDeclare); }
    | DECLARE declared_name declared_source declared_parameters optional_as_type
                                                { procedures.endDeclare($5); }
    ;

declared_name
    : sub_or_function IDENTIFIER                { procedures.beginHeader($1, $2, HeaderUse::Declaration); }
    ;

declared_source
    : %empty
    | script_clause
    | script_clause alias_clause
    | library_clause
    | library_clause alias_clause
    ;

script_clause
    : BASICLIB library_name                     { procedures.setLibrary(ProcedureSource::Kind::OtherScript, $2); }
    ;

library_clause
    : LIB error                                 { procedures.rejectLibrary(); }
    | LIB library_name                          { procedures.setLibrary(ProcedureSource::Kind::Library, $2); }
    ;

library_name: STRING_LITERAL ;

alias_clause
    : ALIAS STRING_LITERAL                      { procedures.setAlias($2); }
    | ALIAS constant_number                     { procedures.setOrdinal($2); }
    ;

declared_parameters: %empty | '(' ')' | '(' declared_parameter_list ')' ;
declared_parameter_list: declared_parameter | declared_parameter ',' declared_parameter_list ;

declared_parameter
    : optional_word by_value IDENTIFIER array_mark parameter_type
                                                { procedures.addParameter({$2, $1}, $3, $4, $5); }
    ;

parameter_type
    : %empty                                    { $$ = {}; }
    | AS ANY                                    { $$ = TypeCode::Unconverted; }
    | AS declared_type                          { $$ = $2; }
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * Declarations
 */

module_variables
    : module_variable_word dim_items
    | module_variable_word SHARED dim_items
    ;

module_variable_word
    : GLOBAL                                    { declarations.beginGlobals(); }
    | DIM
    ;

local_variables
    : local_variable_word dim_items             { declarations.endLocalVariables(); }
    ;

local_variable_word
    : DIM SHARED error                          { report(Error::SharedInProcedure); }
    | STATIC                                    { declarations.beginStaticVariables(); }
    | DIM
    ;

dim_items: dim_items ',' dim_item | dim_item ;

dim_item
    : error                                     { declarations.rejectVariable(); }
    | IDENTIFIER dim_bounds DIALOG AS named_type { declarations.declareOfNamedType($1, $2, $5, true); }
    | IDENTIFIER dim_bounds AS named_type       { declarations.declareOfNamedType($1, $2, $4, false); }
    | IDENTIFIER dim_bounds as_basic_type       { declarations.declareOfBasicType($1, $2, $3); }
    ;

dim_bounds
    : %empty                                    { $$ = {}; }
    | '(' ')'                                   { $$ = declarations.dynamicBounds(); }
    | '('                                       { declarations.beginBounds(); }
      bound_list ')'                            { $$ = declarations.endBounds(); }
    ;

bound_list: bound | bound_list ',' bound ;

bound
    : signed_constant                           { declarations.addUpperBound($1); }
    | signed_constant TO signed_constant        { declarations.addBounds($1, $3); }
    ;

signed_constant
    : '-' signed_constant                       { $$ = expressions.unary(Operator::Negation, $2); }
    | constant_number
    ;

constant_number
    : IDENTIFIER                                { $$ = declarations.namedConstant($1); }
    | NUMBER
    ;

module_constants
    : module_constant_word error                { report(Error::ConstSyntax); }
    | module_constant_word constant_items
    ;

module_constant_word
    : CONST
    | GLOBAL CONST                              { declarations.beginGlobals(); }
    ;

local_constants
    : CONST error                               { report(Error::ConstSyntax); }
    | CONST constant_items
    ;

constant_items: constant_items ',' constant_item | constant_item ;

constant_item
    : IDENTIFIER AS basic_type '=' scalar       { declarations.declareTypedConstant($1, $3, $5); }
    | IDENTIFIER '=' scalar                     { declarations.declareConstant($1, $3); }
    ;

deftype_statement
    : deftype_word letter_range
    | deftype_statement ',' letter_range
    ;

deftype_word
    : DEFVAR                                    { declarations.beginDefType(TypeCode::Variant); }
    | DEFSTR                                    { declarations.beginDefType(TypeCode::String); }
    | DEFSNG                                    { declarations.beginDefType(TypeCode::Single); }
    | DEFLNG                                    { declarations.beginDefType(TypeCode::Long); }
    | DEFCUR                                    { declarations.beginDefType(TypeCode::Currency); }
    | DEFINT                                    { declarations.beginDefType(TypeCode::Integer); }
    | DEFDBL                                    { declarations.beginDefType(TypeCode::Double); }
    ;

letter_range
    : IDENTIFIER                                { declarations.addLetter($1); }
    | IDENTIFIER '-' IDENTIFIER                 { declarations.addLetters($1, $3); }
    ;

option_statement
    : OPTION                                    { declarations.beginOption(); }
      option                                    { declarations.endOption(); }
    ;

option
    : error                                     { report(Error::OptionSyntax); }
    | STRING_LITERAL                            { declarations.optionDateOrder($1); }
    | EXPLICIT                                  { declarations.optionExplicit(); }
    | COMPARE TEXT                              { declarations.optionCompare(OptionCompare::Text); }
    | COMPARE BINARY                            { declarations.optionCompare(OptionCompare::Binary); }
    | BASE error                                { report(Error::OptionBaseRange); }
    | BASE NUMBER                               { declarations.optionBase($2); }
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * Types
 */

type_block
    : TYPE error end_of_statement               { report(Error::InvalidTypeStatement); }
      error end_type
    | TYPE IDENTIFIER                           { types.beginRecord($2); }
      end_of_statement type_fields end_type     { types.endRecord(); }
    ;

/* Any word but End can name a field. */
type_fields
    : %empty                                    { types.expectFieldName(); }
    | type_fields type_field end_of_statement   { types.expectFieldName(); }
    ;

/* Blank lines and comments get through by way of the last rule, which reports nothing. */
type_field
    : type_field_name error                     { report(Error::AsTypeRequired); }
    | type_field_name as_type                   { types.addField($1, $2); }
    | error
    ;

type_field_name
    : end_word                                  { $$ = "end"; }
    | IDENTIFIER                                { if (!types.checkFieldName($1)) return Reduction::Rejected;
                                                  $$ = $1.text; }
    ;

end_type
    : end_word error                            { report(Error::MissingEndType); }
    | end_word TYPE
    ;

end_word
    : END                                       { types.expectKeywords(); }
    ;

optional_as_type
    : %empty                                    { $$ = {}; }
    | as_type
    ;

as_type
    : AS declared_type                          { $$ = $2; }
    ;

as_basic_type
    : %empty                                    { $$ = {}; }
    | AS basic_type                             { $$ = $2; }
    ;

declared_type
    : error                                     { report(Error::InvalidType); $$ = TypeCode::NoValue; }
    | named_type
    | basic_type
    ;

basic_type
    : STRING                                    { $$ = types.variableString($1); }
    | STRING '*' constant_number                { $$ = types.fixedString($1, $3); }
    | LONG                                      { $$ = TypeCode::Long; }
    | SINGLE                                    { $$ = TypeCode::Single; }
    | VARIANT                                   { $$ = TypeCode::Variant; }
    | CURRENCY                                  { $$ = TypeCode::Currency; }
    | DOUBLE                                    { $$ = TypeCode::Double; }
    | INTEGER                                   { $$ = TypeCode::Integer; }
    ;

named_type
    : NEW IDENTIFIER                            { $$ = types.newObjectType($2); }
    | IDENTIFIER                                { $$ = types.namedType($1); }
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * Statements
 */

statements
    : statements statement_line end_of_statement
    | %empty
    ;

statement_line
    : simple_statement
    | local_variables
    | local_constants
    | LABEL                                     { statements.defineLabel($1); }
    | misplaced
    | %empty
    ;

simple_statement
    :                                           { statements.beginStatement(); }
      statement
    ;

misplaced
    : END_OF_TEXT                               { report(Error::UnexpectedEndOfFile); return Reduction::GaveUp; }
    | stray_word_follows LOOP                   { report(Error::LoopWithoutDo); }
    | stray_word_follows ELSEIF                 { report(Error::ElseIfWithoutIf); }
    | stray_word_follows ELSE                   { report(Error::ElseWithoutIf); }
    | stray_word_follows WEND                   { report(Error::WendWithoutWhile); }
    | error                                     { report(Error::InvalidStatement); }
    ;

statement
    : error                                     { statements.reportSyntaxError(); }
    | REM_LINE
    | assignment
    | call_statement
    | inline_if
    | block_if
    | faulty_if
    | select_block
    | do_loop
    | while_loop
    | for_statement
    | NEXT next_names
    | exit_statement
    | jump_statement
    | with_block
    | STOP                                      { statements.stop(); }
    | ASSERT truth_expression                   { statements.assertion($2); }
    | ERROR integer_expression                  { statements.raiseError($1, $2); }
    | redim_statement
    | erase_statement
    | output_statement
    | input_statement
    | file_statement
    | dialog_block
    | dialog_statement
    ;

assignment
    : reference '=' assigned_value further_arguments
                                                { assignments.assign($1, $3, $4, AssignmentForm::Implicit); }
    | LET reference '=' assigned_value further_arguments
                                                { assignments.assign($2, $4, $5, AssignmentForm::Explicit); }
    | LET error                                 { report(Error::LetSyntax); }
    | SET reference '=' object_value            { assignments.setObject($2, $4); }
    | LSET reference '=' copy_source            { assignments.justify($2, $4, Justification::Left); }
    | RSET reference '=' scalar                 { assignments.justify($2, $4, Justification::Right); }
    | keyword_assignment
    | LET keyword_assignment
    | DATE '=' item                             { assignments.setDate($1, $3); }
    | TIME '=' item                             { assignments.setTime($1, $3); }
    ;

keyword_assignment
    : ERR '=' integer_item                      { assignments.setErrorNumber($3); }
    | MID '(' reference ',' integer_item optional_integer ')' '=' assigned_value
                                                { assignments.overwrite($3, $5, $6, $9); }
    ;

assigned_value
    : expression                                { $$ = references.setAside($1); }
    ;

further_arguments
    : %empty                                    { $$ = nullptr; }
    | ',' argument_list                         { $$ = $2; }
    ;

call_statement
    : reference call_arguments                  { assignments.callWithArguments($1, $2); }
    | CALL error                                { report(Error::CallSyntax); }
    | CALL reference                            { assignments.call($2); }
    ;

call_arguments
    : %empty                                    { $$ = nullptr; }
    | argument_list
    ;

with_block
    : WITH error                                { report(Error::WithSyntax); }
    | WITH reference end_of_statement <member>  { $$ = references.beginWith($2); }
      statements
      END WITH                                  { references.endWith($4); }
    ;

redim_statement
    : redim_word error                          { report(Error::InvalidRedim); }
    | redim_word redim_items
    ;

redim_word
    : REDIM                                     { declarations.beginReDim(false); }
    | REDIM PRESERVE                            { declarations.beginReDim(true); }
    ;

redim_items: redim_items ',' redim_item | redim_item ;

redim_item
    : IDENTIFIER '(' redim_bounds ')' AS named_type { declarations.reDim($1, $3, $6, true); }
    | IDENTIFIER '(' redim_bounds ')' as_basic_type { declarations.reDim($1, $3, $5, false); }
    ;

redim_bounds
    : redim_bound                               { $$ = 1; }
    | redim_bounds ',' redim_bound              { $$ = $1 + 1; }
    ;

redim_bound
    : integer_expression                        { declarations.pushBaseAndBound($1); }
    | integer_expression TO                     { declarations.pushBound($1); }
      integer_expression                        { declarations.pushBound($4); }
    ;

erase_statement
    : ERASE error                               { report(Error::InvalidErase); }
    | ERASE erased_arrays
    ;

erased_arrays
    : array_reference                           { declarations.erase($1); }
    | erased_arrays ',' array_reference         { declarations.erase($3); }
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * Branches
 */

condition
    : TYPEOF reference IS IDENTIFIER            { $$ = expressions.typeOf($2, $4); }
    | truth_expression
    ;

inline_if
    : IF condition THEN <branch>                { $$ = branches.beginInlineThen($2); }
      inline_statements                         { branches.endBranch($4); }
      inline_else                               { branches.endInlineIf($4, $7); }
    ;

inline_statements
    : inline_statements inline_list_goes_on ':' inline_statement
    | inline_statement
    ;

inline_statement: simple_statement | %empty ;

/* Where a false condition leads. */
inline_else
    : ELSE <branch>                             { $$ = branches.beginInlineElse(); }
      inline_statements                         { $$ = branches.endInlineElse($2); }
    | %empty                                    { $$ = branches.noInlineElse(); }
    ;

block_if
    : IF condition THEN end_of_statement <branch> { $$ = branches.beginIfBlock($2); }
      statements                                { branches.endBranch($5); }
      elseif_parts else_part
      END IF                                    { branches.endIfBlock(); }
    ;

elseif_parts
    : elseif_parts ELSEIF                       { branches.beginElseIf(); }
      condition THEN end_of_statement <branch>  { $$ = branches.beginElseIfBody($4); }
      statements                                { branches.endBranch($7); }
    | %empty
    ;

else_part
    : ELSE end_of_statement <branch>            { $$ = branches.beginElse(); }
      statements                                { branches.endBranch($3); }
    | %empty
    ;

/* An If whose first line does not parse is taken for a block, so that its other lines are still checked. */
faulty_if
    : IF error                                  { report(Error::IfSyntax); }
      end_of_statement statements faulty_elseif_parts faulty_if_end
                                                { report(Error::MissingEndIf); }
    ;

faulty_elseif_parts
    : ELSEIF error                              { report(Error::ElseIfSyntax); }
      end_of_statement statements faulty_elseif_parts
    | %empty
    ;

faulty_if_end
    : ELSE end_of_statement statements END error
    | END error
    ;

select_block
    : SELECT error                              { report(Error::SelectSyntax); }
    | SELECT CASE expression end_of_statement <select>
                                                { $$ = branches.beginSelect($3); }
      blank_lines case_blocks case_else
      end_select                                { branches.endSelect($5); }
    ;

blank_lines: %empty | blank_lines end_of_statement ;

case_blocks
    : case_blocks CASE                          { branches.beginCase(); }
      case_items end_of_statement <caseBody>    { $$ = branches.beginCaseBody(); }
      statements                                { branches.endCaseBody($6); }
    | %empty
    ;

/* Where the body of the Case begins. */
case_items
    : case_item                                 { $$ = branches.testLastCaseItem($1); }
    | case_item ',' <position>                  { $$ = branches.testCaseItem($1); }
      case_items                                { $$ = branches.leadToCaseBody($3, $4); }
    ;

case_item
    : case_selector operator_operand            { $$ = branches.compareCase(Operator::Equal, $1, $2); }
    | case_range_start TO case_selector operator_operand
                                                { $$ = branches.endCaseRange($1, $3, $4); }
    | IS case_selector case_comparison operator_operand
                                                { $$ = branches.compareCase($3, $2, $4); }
    | error                                     { $$ = branches.rejectCaseItem(); }
    ;

case_range_start
    : case_selector operator_operand            { $$ = branches.compareCase(Operator::GreaterOrEqual, $1, $2); }
    ;

case_selector
    : %empty                                    { $$ = branches.selector(); }
    ;

case_comparison
    : '='                                       { $$ = Operator::Equal; }
    | NOT_EQUAL                                 { $$ = Operator::NotEqual; }
    | '<'                                       { $$ = Operator::Less; }
    | '>'                                       { $$ = Operator::Greater; }
    | LESS_OR_EQUAL                             { $$ = Operator::LessOrEqual; }
    | GREATER_OR_EQUAL                          { $$ = Operator::GreaterOrEqual; }
    ;

case_else
    : case_else_line statements                 { branches.endCaseBody($1); }
    | %empty
    ;

case_else_line
    : CASE ELSE end_of_statement                { branches.beginCase(); $$ = branches.beginCaseBody(); }
    ;

end_select
    : END error                                 { report(Error::MissingEndSelect); }
    | END SELECT
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * Loops and jumps
 */

do_loop
    : DO end_of_statement <loop>                { $$ = loops.beginDo(); }
      statements
      LOOP                                      { loops.endBody($3); }
      loop_tail                                 { loops.endDo($3, $7); }
    | DO loop_word truth_expression end_of_statement <loop>
                                                { $$ = loops.beginTestedDo($2, $3); }
      statements
      LOOP                                      { loops.endBody($5); loops.endDo($5, loops.repeatAlways()); }
    ;

/* The jump back to the top. */
loop_tail
    : %empty                                    { $$ = loops.repeatAlways(); }
    | loop_word truth_expression                { $$ = loops.repeatIf($1, $2); }
    ;

/* The truth of the condition on which the loop goes on. */
loop_word
    : WHILE                                     { $$ = true; }
    | UNTIL                                     { $$ = false; }
    ;

while_loop
    : WHILE truth_expression end_of_statement <loop>
                                                { $$ = loops.beginWhile($2); }
      statements
      WEND                                      { loops.endBody($4); loops.endWhile($4); }
    ;

/* For and Next are statements of their own, and not the ends of a block. */
for_statement
    : FOR error                                 { report(Error::ForSyntax); }
    | FOR IDENTIFIER                            { if (!loops.beginFor($2)) return Reduction::Rejected; }
      '=' for_value TO for_value for_step       { loops.enterFor($8); }
    ;

for_value
    : scalar                                    { loops.pushForValue($1); }
    ;

for_step
    : %empty                                    { $$ = MakeIntegerConstant(1); }
    | STEP scalar                               { $$ = $2; }
    ;

next_names: next_names ',' next_name | next_name ;

next_name
    : %empty                                    { loops.next({}); }
    | IDENTIFIER                                { loops.next($1.text); }
    ;

exit_statement
    : EXIT error                                { report(Error::ExitSyntax); }
    | EXIT FOR                                  { loops.exitFor(); }
    | EXIT DO                                   { loops.exitDo(); }
    | EXIT sub_or_function                      { procedures.exit($2); }
    ;

jump_statement
    : GOTO error                                { report(Error::GotoSyntax); }
    | GOTO IDENTIFIER                           { statements.goTo($2); }
    | ON error                                  { report(Error::OnErrorSyntax); }
    | ON optional_local ERROR                   { statements.beginOnError($3); }
      error_handling
    | ON index_follows scalar GOTO <position>   { $$ = statements.beginOnGoTo($3); }
      goto_labels                               { statements.endOnGoTo($5, $6); }
    | RESUME error                              { report(Error::ResumeSyntax); }
    | RESUME resume_line                        { statements.resumeRetry(); }
    | RESUME IDENTIFIER                         { statements.resumeAt($2); }
    | RESUME NEXT                               { statements.resumeNext(); }
    ;

optional_local: LOCAL | %empty ;

/* After optional_local, so that "On Error" is not an index that begins with the Error function. */
index_follows: %empty ;

/* After every block, so that Loop, Else and Wend are stray only where none can take them. */
stray_word_follows: %empty ;

error_handling
    : GOTO NUMBER                               { statements.onErrorGoToLine($2); }
    | GOTO IDENTIFIER                           { statements.onErrorGoTo($2); }
    | RESUME NEXT                               { statements.onErrorResumeNext(); }
    ;

resume_line
    : NUMBER                                    { statements.checkResumeLine($1); }
    | %empty
    ;

/* The end of the table of jumps. */
goto_labels
    : IDENTIFIER                                { $$ = statements.addGoToLabel($1); }
    | goto_labels ',' IDENTIFIER                { $$ = statements.addGoToLabel($3); }
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * References and arguments
 */

reference
    : member_name optional_parentheses member_chain
                                                { $$ = references.reference($1, $2, $3); }
    | '.' member_name optional_parentheses member_chain
                                                { if (!references.insideWith()) return Reduction::Rejected;
                                                  $$ = references.withReference($2, $3, $4); }
    ;

member_name
    : IDENTIFIER                                { $$ = references.name($1); }
    ;

member_chain
    : %empty                                    { $$ = nullptr; }
    | member member_chain                       { $$ = references.append($1, $2); }
    | member parentheses further_lists member_chain
                                                { $$ = references.append(references.member($1, $2, $3), $4); }
    ;

member
    : MEMBER_DOT member_name                    { $$ = $2; }
    | '!' member_name                           { $$ = references.markBang($2); }
    ;

further_lists
    : %empty                                    { $$ = nullptr; }
    | parentheses further_lists                 { $$ = references.furtherList($1, $2); }
    ;

optional_parentheses
    : %empty                                    { $$ = nullptr; }
    | parentheses
    ;

parentheses
    : parentheses_follow '(' ')'                { $$ = references.list(nullptr); }
    | parentheses_follow '(' argument_list ')'  { $$ = $3; }
    ;

/* The last argument first. */
argument_list
    : first_argument
    | first_argument more_arguments             { $$ = JoinLists($2, $1); }
    ;

first_argument
    : next_argument                             { $$ = JoinLists($1, references.omittedArgument()); }
    | by_value argument                         { $$ = references.passedArgument($1, $2); }
    ;

more_arguments
    : more_arguments next_argument              { $$ = JoinLists($2, $1); }
    | next_argument
    ;

next_argument
    : ','                                       { $$ = references.omittedArgument(); }
    | ',' by_value argument                     { $$ = references.passedArgument($2, $3); }
    ;

argument
    : argument_value                            { $$ = references.setAside($1); }
    | argument_name NAMED argument_value        { $$ = references.namedArgument($1, $3); }
    | '.' IDENTIFIER field_argument_follows '=' argument_value
                                                { $$ = references.fieldArgument($2, $5); }
    ;

argument_name
    : IDENTIFIER                                { $$ = $1.text; }
    | STRING                                    { $$ = "string"; }
    | DATE                                      { $$ = "date"; }
    | TIME                                      { $$ = "time"; }
    ;

argument_value
    : operation
    | reference                                 { references.resolveArgument($1); }
    | literal
    ;

object_value
    : operation
    | reference                                 { references.resolveObject($1); }
    | literal
    ;

array_reference
    : reference                                 { references.resolve($1); }
    ;

/* LSet's source. A record or an object stays itself for the record copy, which takes only a record. */
copy_source
    : operation                                 { expressions.requireScalar($1); }
    | reference                                 { references.resolveArgument($1); expressions.requireCopySource($1); }
    | literal
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * Expressions
 */

expression
    : operation
    | reference                                 { references.resolveValue($1); }
    | literal
    ;

operation
    : builtin_form
    | '(' operator_operand ')'                  { $$ = expressions.parenthesised($2); }
    | expression '+' expression                 { $$ = expressions.plus($1, $3); }
    | expression '&' expression                 { $$ = expressions.concatenate($1, $3); }
    | expression '-' expression                 { $$ = expressions.binary(Operator::Subtraction, $1, $3); }
    | expression '*' expression                 { $$ = expressions.binary(Operator::Multiplication, $1, $3); }
    | expression '/' expression                 { $$ = expressions.binary(Operator::Division, $1, $3); }
    | expression '\\' expression                { $$ = expressions.binary(Operator::IntegerDivision, $1, $3); }
    | expression MOD expression                 { $$ = expressions.binary(Operator::Modulo, $1, $3); }
    | expression '^' expression                 { $$ = expressions.binary(Operator::Exponentiation, $1, $3); }
    | '-' expression %prec SIGN                 { $$ = expressions.unary(Operator::Negation, $2); }
    | '+' expression %prec SIGN                 { $$ = expressions.loaded($2); }
    | expression '=' expression                 { $$ = expressions.binary(Operator::Equal, $1, $3); }
    | expression NOT_EQUAL expression           { $$ = expressions.binary(Operator::NotEqual, $1, $3); }
    | expression '<' expression                 { $$ = expressions.binary(Operator::Less, $1, $3); }
    | expression '>' expression                 { $$ = expressions.binary(Operator::Greater, $1, $3); }
    | expression LESS_OR_EQUAL expression       { $$ = expressions.binary(Operator::LessOrEqual, $1, $3); }
    | expression GREATER_OR_EQUAL expression    { $$ = expressions.binary(Operator::GreaterOrEqual, $1, $3); }
    | expression LIKE expression                { $$ = expressions.like($1, $3); }
    | object_operand IS object_operand          { $$ = expressions.sameObject($1, $3); }
    | NOT expression                            { $$ = expressions.unary(Operator::Not, $2); }
    | expression AND expression                 { $$ = expressions.binary(Operator::And, $1, $3); }
    | expression OR expression                  { $$ = expressions.binary(Operator::Or, $1, $3); }
    | expression XOR expression                 { $$ = expressions.binary(Operator::Xor, $1, $3); }
    | expression EQV expression                 { $$ = expressions.binary(Operator::Eqv, $1, $3); }
    | expression IMP expression                 { $$ = expressions.binary(Operator::Imp, $1, $3); }
    ;

object_operand
    : literal                                   { $$.flags.wantsObject = true; }
    | reference                                 { references.resolveObject($1); }
    ;

literal
    : NUMBER
    | STRING_LITERAL                            { $$ = expressions.text($1); }
    | NULL_WORD                                 { $$ = MakeNullConstant(); }
    | NOTHING                                   { $$ = MakeNothingConstant(); }
    | NEW IDENTIFIER optional_parentheses       { if ($3) return Reduction::Rejected;
                                                  $$ = expressions.newObject($2); }
    ;

builtin_form
    : keyword_function builtin_arguments        { $$ = expressions.callBuiltin($1, $2); }
    | ABS builtin_arguments                     { $$ = expressions.abs($2); }
    | LEN '(' expression ')'                    { $$ = expressions.len($3); }
    | CVAR '(' scalar ')'                       { $$ = expressions.toVariant($3); }
    | conversion_function '(' scalar ')'        { $$ = expressions.unary($1, $3); }
    | bound_function '(' array_reference optional_integer ')'
                                                { $$ = expressions.bound($1, $3, $4); }
    | INSTR '(' item ',' item third_instr_argument compare_argument ')'
                                                { $$ = expressions.callBuiltin("instr", $1, {$3, $5, $6, $7}); }
    | STRCOMP '(' item ',' item compare_argument ')'
                                                { $$ = expressions.callBuiltin("strcomp", $1, {$3, $5, $6}); }
    | INPUT '(' item ',' optional_number_sign item ')'
                                                { $$ = expressions.callBuiltin("input", $1, {$3, $6}); }
    | DIALOG '(' IDENTIFIER ')'                 { $$ = dialogs.show($3, DialogForm::Function); }
    ;

keyword_function
    : SEEK                                      { $$ = KeywordName("seek", false); }
    | ERR                                       { $$ = KeywordName("err", false); }
    | MID                                       { $$ = KeywordName("mid", $1); }
    | TIME                                      { $$ = KeywordName("time", $1); }
    | DATE                                      { $$ = KeywordName("date", $1); }
    | ERROR                                     { $$ = KeywordName("error", $1); }
    | STRING                                    { $$ = KeywordName("string", $1); }
    ;

conversion_function
    : CSTR                                      { $$ = Operator::ToString; }
    | CVDATE                                    { $$ = Operator::ToDate; }
    | CCUR                                      { $$ = Operator::ToCurrency; }
    | CDBL                                      { $$ = Operator::ToDouble; }
    | CSNG                                      { $$ = Operator::ToSingle; }
    | CLNG                                      { $$ = Operator::ToLong; }
    | CINT                                      { $$ = Operator::ToInteger; }
    ;

bound_function
    : UBOUND                                    { $$ = BuiltinId::UBound; }
    | LBOUND                                    { $$ = BuiltinId::LBound; }
    ;

builtin_arguments
    : %empty                                    { $$ = nullptr; }
    | parentheses_follow '(' ')'                { $$ = nullptr; }
    | parentheses_follow '(' builtin_argument_list ')' { $$ = $3; }
    ;

builtin_argument_list
    : builtin_argument                          { $$ = references.list($1); }
    | builtin_argument_list ',' builtin_argument { $$ = references.list($3, $1); }
    ;

builtin_argument
    : item
    | argument_name NAMED scalar                { $$ = references.namedArgument($1, $3); }
    ;

third_instr_argument
    : %empty                                    { $$ = nullptr; }
    | ',' item                                  { $$ = $2; }
    ;

compare_argument
    : %empty                                    { $$ = expressions.defaultComparison(); }
    | ',' item                                  { $$ = $2; }
    ;

optional_number_sign: '#' | %empty ;

/* Anything but a whole array, with its value loaded. */
scalar
    : expression                                { expressions.requireScalar($1); }
    ;

/* The same, except that an object whose class has operator methods stays a reference. */
operator_operand
    : expression                                { expressions.requireOperand($1); }
    ;

/* The empty rules give a missing expression a message of its own. */
integer_expression
    : %empty                                    { report(Error::InvalidIntegerExpression); return Reduction::Rejected; }
    | scalar                                    { expressions.convert($1, TypeCode::Integer); }
    ;

long_expression
    : %empty                                    { report(Error::InvalidLongExpression); return Reduction::Rejected; }
    | scalar                                    { expressions.convert($1, TypeCode::Long); }
    ;

string_expression
    : %empty                                    { report(Error::InvalidStringExpression); return Reduction::Rejected; }
    | scalar                                    { expressions.convert($1, TypeCode::String); }
    ;

truth_expression
    : %empty                                    { report(Error::InvalidCondition); return Reduction::Rejected; }
    | scalar                                    { expressions.convertToTruth($1); }
    ;

/* An item is set aside with its code, until the call that takes it is emitted. */
item: scalar                                    { $$ = references.setAside($1); } ;
integer_item: integer_expression                { $$ = references.setAside($1); } ;
long_item: long_expression                      { $$ = references.setAside($1); } ;
string_item: string_expression                  { $$ = references.setAside($1); } ;

optional_integer
    : %empty                                    { $$ = nullptr; }
    | ',' integer_item                          { $$ = $2; }
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * Output, input and files
 */

output_statement
    : PRINT print_channel print_items           { io.endOutput(); }
    | emit_word print_items                     { io.endEmit($1, $2); }
    | WRITE error                               { report(Error::WriteSyntax); }
    | WRITE channel ','                         { io.beginOutput($2); }
      optional_write_items                      { io.endOutput(); }
    ;

print_channel
    : %empty                                    { io.beginOutput(nullptr); }
    | channel ','                               { io.beginOutput($1); }
    ;

emit_word
    : EMIT                                      { $$ = io.beginEmit(false); }
    | CRTEMIT                                   { $$ = io.beginEmit(true); }
    ;

/* The value of these rules is the separator that they end with. */
print_items
    : print_list                                { $$ = io.endPrintList($1); }
    | print_list item                           { $$ = io.print($2, PrintSeparator::EndOfLine); }
    ;

print_list
    : %empty                                    { $$ = PrintSeparator::None; }
    | print_list print_control                  { $$ = $2; }
    | print_list item print_separator           { $$ = io.print($2, $3); }
    | print_list item                           { io.print($2, PrintSeparator::None); }
      tab_or_spc                                { $$ = $4; }
    ;

print_control
    : print_separator                           { $$ = io.print(nullptr, $1); }
    | tab_or_spc
    ;

print_separator
    : ','                                       { $$ = PrintSeparator::Comma; }
    | ';'                                       { $$ = PrintSeparator::Semicolon; }
    ;

tab_or_spc
    : TAB '(' integer_item ')'                  { $$ = io.moveColumn(BuiltinId::Tab, $3); }
    | SPC '(' integer_item ')'                  { $$ = io.moveColumn(BuiltinId::Spc, $3); }
    ;

optional_write_items: %empty | write_items ;

write_items
    : item                                      { io.write($1); }
    | write_items ',' item                      { io.write($3); }
    ;

input_statement
    : input_word error                          { report(Error::InputSyntax); }
    | input_word input_source input_targets     { io.endInput(); }
    ;

input_word
    : input_form INPUT                          { io.beginInput($1, $2); }
    ;

input_form
    : %empty                                    { $$ = false; }
    | LINE                                      { $$ = true; }
    ;

input_source
    : channel                                   { io.inputFromFile($1); }
    | operation                                 { io.inputWithPrompt($1); }
    | literal                                   { io.inputWithPrompt($1); }
    | reference                                 { io.inputWithoutPrompt($1); }
    ;

input_targets
    : input_targets ',' reference               { io.input($3); }
    | %empty
    ;

file_statement
    : OPEN error                                { report(Error::OpenSyntax); }
    | OPEN string_item file_mode file_access file_lock AS channel_number record_length
                                                { io.open($2, $3 | $4 | $5, $7, $8); }
    | bare_close                                { io.closeAll(); }
    | CLOSE closed_channels
    | GET channel_number record_number reference { io.transfer(Transfer::Get, $2, $3, $4); }
    | PUT channel_number record_number expression { io.transfer(Transfer::Put, $2, $3, $4); }
    | SEEK error                                { report(Error::SeekSyntax); }
    | SEEK channel_number ',' item              { io.seek($2, $4); }
    | channel_lock_word channel_number first_record last_record
                                                { io.lock($1, $2, $3, $4); }
    | WIDTH channel ',' integer_item            { io.setWidth($2, $4); }
    | NAME string_item AS string_item           { io.rename($2, $4); }
    ;

file_mode
    : %empty                                    { $$ = open_mode::kRandom; }
    | FOR RANDOM                                { $$ = open_mode::kRandom; }
    | FOR BINARY                                { $$ = open_mode::kBinary; }
    | FOR APPEND                                { $$ = open_mode::kAppend; }
    | FOR OUTPUT                                { $$ = open_mode::kOutput; }
    | FOR INPUT                                 { $$ = io.inputMode($2); }
    ;

file_access
    : %empty                                    { $$ = 0; }
    | ACCESS READ                               { $$ = open_mode::kRead; }
    | ACCESS WRITE                              { $$ = open_mode::kWrite; }
    | ACCESS READ WRITE                         { $$ = open_mode::kRead | open_mode::kWrite; }
    ;

file_lock
    : %empty                                    { $$ = 0; }
    | SHARED                                    { $$ = open_mode::kShared; }
    | LOCK READ                                 { $$ = open_mode::kLockRead; }
    | LOCK WRITE                                { $$ = open_mode::kLockWrite; }
    | LOCK READ WRITE                           { $$ = open_mode::kLockReadWrite; }
    ;

record_length
    : %empty                                    { $$ = nullptr; }
    | LEN '=' integer_item                      { $$ = $3; }
    ;

closed_channels
    : channel_number                            { io.close($1); }
    | closed_channels ',' channel_number        { io.close($3); }
    ;

record_number
    : ',' ','                                   { $$ = nullptr; }
    | ',' long_expression ','                   { $$ = io.recordNumber($2); }
    ;

channel_lock_word
    : LOCK                                      { $$ = true; }
    | UNLOCK                                    { $$ = false; }
    ;

first_record
    : %empty                                    { $$ = nullptr; }
    | bare_comma                                { $$ = nullptr; }
    | ',' long_item                             { $$ = $2; }
    ;

last_record
    : %empty                                    { $$ = nullptr; }
    | TO long_item                              { $$ = $2; }
    ;

channel_number: integer_item | channel ;

channel
    : '#' integer_item                          { $$ = $2; }
    ;

/* ---------------------------------------------------------------------------------------------------------------------
 * Dialogs
 */

dialog_block
    : BEGIN error                               { report(Error::BeginDialogSyntax); }
    | BEGIN                                     { dialogs.beginBlock(); }
      dialog_head end_of_statement
      dialog_lines                              { statements.beginStatement(); }
      end_dialog                                { dialogs.endBlock(); }
    ;

dialog_head
    : error                                     { report(Error::InvalidDialogDefinition); }
    | dialog_name item ',' item dialog_function { dialogs.define({nullptr, nullptr, $2, $4}, nullptr, $5); }
    | dialog_name item ',' item ',' item dialog_function
                                                { dialogs.define({nullptr, nullptr, $2, $4}, $6, $7); }
    | dialog_name item ',' item ',' item ',' item dialog_function
                                                { dialogs.define({$2, $4, $6, $8}, nullptr, $9); }
    | dialog_name item ',' item ',' item ',' item ',' item dialog_function
                                                { dialogs.define({$2, $4, $6, $8}, $10, $11); }
    ;

dialog_name
    : DIALOG IDENTIFIER                         { dialogs.declareType($2); }
    ;

dialog_function
    : %empty                                    { $$ = {}; }
    | ',' '.' dialog_function_follows IDENTIFIER { $$ = $4.text; }
    ;

dialog_lines
    : dialog_lines dialog_line end_of_statement
    | %empty
    ;

dialog_line
    :                                           { statements.beginStatement(); }
      control
    | IDENTIFIER                                { report(Error::UnknownControl); return Reduction::Rejected; }
    | REM_LINE
    | %empty
    ;

control
    : control_word error                        { dialogs.rejectControl($1); }
    | control_word control_text                 { dialogs.addControl({.kind = $1, .text = $2}); }
    | group_word group_field                    { dialogs.addControl({.kind = $1, .field = $2}); }
    | control_word control_place                { dialogs.addControl({$1, $2}); }
    | control_word control_place ',' field_name { dialogs.addControl({$1, $2, nullptr, nullptr, $4}); }
    | control_word control_place ',' control_text
                                                { dialogs.addControl({$1, $2, $4}); }
    | control_word control_place ',' control_text ',' field_name
                                                { dialogs.addControl({$1, $2, $4, nullptr, $6}); }
    | control_word control_place ',' control_text ',' control_style
                                                { dialogs.addControl({$1, $2, $4, $6}); }
    | control_word control_place ',' control_text ',' control_style ',' field_name
                                                { dialogs.addControl({$1, $2, $4, $6, $8}); }
    ;

control_word
    : group_word
    | CAPTION                                   { $$ = {ControlCode::Caption}; }
    | TEXT                                      { $$ = {ControlCode::Text}; }
    | TEXTBOX                                   { $$ = {ControlCode::TextBox}; }
    | TEXTBOX NOECHO                            { $$ = {ControlCode::TextBox, ControlVariant::NoEcho}; }
    | GROUPBOX                                  { $$ = {ControlCode::GroupBox}; }
    | PICTURE                                   { $$ = {ControlCode::Picture}; }
    | OKBUTTON                                  { $$ = {ControlCode::OkButton}; }
    | CANCELBUTTON                              { $$ = {ControlCode::CancelButton}; }
    | PUSHBUTTON                                { $$ = {ControlCode::PushButton}; }
    | OPTIONBUTTON                              { $$ = {ControlCode::OptionButton}; }
    | CHECKBOX                                  { $$ = {ControlCode::CheckBox}; }
    | LISTBOX                                   { $$ = {ControlCode::ListBox}; }
    | COMBOBOX                                  { $$ = dialogs.defaultComboBox(); }
    | DROPCOMBOBOX                              { $$ = {ControlCode::ComboBox}; }
    | DROPLISTBOX                               { $$ = {ControlCode::ComboBox, ControlVariant::DropList}; }
    | STATICCOMBOBOX                            { $$ = {ControlCode::ComboBox, ControlVariant::StaticCombo}; }
    ;

group_word
    : BUTTONGROUP                               { $$ = {ControlCode::ButtonGroup}; }
    | OPTIONGROUP                               { $$ = {ControlCode::OptionGroup}; }
    ;

control_place
    : coordinate ',' coordinate ',' coordinate ',' coordinate { $$ = {$1, $3, $5, $7}; }
    ;

coordinate: scalar                              { $$ = dialogs.converted($1, TypeCode::Integer); } ;
control_style: scalar                           { $$ = dialogs.converted($1, TypeCode::Long); } ;
control_text: expression                        { $$ = references.setAside(expressions.loaded($1)); } ;

group_field
    : MEMBER_DOT IDENTIFIER                     { $$ = $2.text; }
    | field_name
    ;

field_name
    : field_name_follows '.' IDENTIFIER         { $$ = $3.text; }
    ;

end_dialog
    : END error                                 { report(Error::EndDialogSyntax); }
    | END DIALOG                                { dialogs.endDefinition(); }
    ;

dialog_statement
    : DIALOG error                              { report(Error::DialogSyntax); }
    | DIALOG IDENTIFIER                         { dialogs.show($2, DialogForm::Statement); }
    | GETCURVALUES error                        { report(Error::GetCurValuesSyntax); }
    | GETCURVALUES IDENTIFIER                   { dialogs.getCurrentValues($2); }
    ;
