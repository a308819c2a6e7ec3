#pragma once
// Elements of assembly text that only a highlighter colours: the grammar reports them through
//     void OnAsmMark(AsmMark mark, const char* first, const char* last);
// when its actions class has that member. The values are the highlighter's style numbers.

enum class AsmMark : int
{
    kLineComment = 0,
    kBlockComment = 1,
    kDirective = 2,         // '#' COMPATIBILITY_3_0_8
    kSection = 3,           // a platform line, keyword and ';'
    kInactiveStatement = 4, // a whole statement of a section whose actions are suppressed
    kMnemonic = 5,
    kDeclaredVariable = 6, // a known variable named in a memory operand
    kUndeclaredName = 7,   // any other free name in a memory operand
    kConnectorKeyword = 16,
    kTypeKeyword = 17,   // "float", "double", "int", "bool", "__const"
    kRandomKeyword = 19, // "rand" of a random initialiser
    kConstantName = 28,  // a name declared with "__const"
    kFpuRegister = 34,   // st(i), all of it
};
