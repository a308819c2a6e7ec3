#pragma once
// The semantic actions of the DSP code grammar. The grammar reports every action with the
// matched text range; the translator and the highlighter each give them their own meaning.
// Elements that only the highlighter colours are reported as DspMark, to receivers that have
// OnDspMark.

enum class DspAction
{
    CompatibilityDirective, // '#' COMPATIBILITY_3_0_8
    EndOfDirectives,        // empty match before the first declaration
    DeclarationType,        // type keyword, connector kind or array input kind
    NewScalarName,          // a declared scalar name (already entered in the name table)
    NewArrayName,           // a declared array name (already entered in the name table)
    ArraySize,              // the literal inside '[' ']' of an array declaration
    Initialiser,            // '=' and the initialiser of a declared name
    DeclarationItem,        // one declared name with its size and initialiser
    TargetName,             // the name of an assignment target
    WriteLaneListDigit,     // a lane digit of the target's lane list
    WriteLaneSelectorDigit, // the lane digit of the target's lane selector
    AssignmentOperator,     // "=", "+=" ... as written
    ScalarAssignment,       // a complete assignment to a scalar (after its ';')
    ArrayAssignment,        // a complete assignment to an array element (after its ';')
    BlockKeyword,           // "hop" or "loop"
    HopSize,                // the size of a hop block
    HopEnd,                 // '}' of a hop block
    LoopCountLiteral,       // the literal count of a loop block
    LoopCountExpression,    // the expression giving the count of a loop block
    LoopOpen,               // '{' of a loop block
    LoopEnd,                // '}' of a loop block
    StageNumber,            // the number of a stage block
    StageEnd,               // '}' of a stage block
    FloatLiteral,           // a float literal in an expression
    DoubleLiteral,          // a double literal in an expression
    ScalarReadName,         // the name of a scalar read in an expression
    ReadLaneListDigit,      // a lane digit of a read's lane list
    ReadLaneSelectorDigit,  // the lane digit of a read's lane selector
    ScalarRead,             // a complete scalar read with its lanes
    ArrayReadName,          // the name of an array read in an expression
    ArrayIndexEnd,          // ']' closing the index of an array read
    ArrayRead,              // a complete array element read with its lanes
    UnaryOperation,         // argument: '-' or '~'
    SimpleOperation,        // argument: the operator character ('<' '>' '}' for the shifts)
    Comparison,             // argument: the comparison predicate
    Conditional,            // c ? a : b
    Function,               // argument: a DspFunction
    Keyword,                // other keywords ("stage", "rand", function names, true, false)
    Comment,                // a comment skipped between tokens
};

// Functions of the language; abs, floor, ceil, max and min carry the numbers the folding
// operations take.
enum class DspFunction
{
    Abs = 0,
    Sign = 1,
    Sqrt = 2,
    Exp = 3,
    Ln = 4,
    Log2 = 5,
    Log10 = 6,
    Floor = 7,
    Ceil = 8,
    Sin = 9,
    Cos = 10,
    Tan = 11,
    Trunc = 12,
    RndInt = 13, // "round" and "rndint"
    Denorm = 14,
    Int = 15,
    Float = 16,
    Double = 17,
    Max = 18,
    Min = 19,
    Pow = 20,
    Bool = 21,
};

// Elements of the text that the highlighter colours, reported through
//     void OnDspMark(DspMark mark, const char* first, const char* last);
// when the receiver has it. The values are the highlighter's style numbers.
enum class DspMark
{
    LineComment = 0,
    BlockComment = 1,
    Symbol = 2,               // punctuation and operators
    Directive = 3,            // '#' COMPATIBILITY_3_0_8
    ConnectorKind = 4,        // connector keyword of a declaration
    LocalType = 5,            // "float", "double", "int", "bool" of a declaration
    DeclaredName = 6,         // the name a declaration enters
    ArraySize = 7,            // the size of a declared array
    RandomInit = 8,           // "rand" of a random initialiser
    InitialValue = 9,         // a value initialiser, braces included
    FloatOperand = 10,        // a float literal in an expression
    DoubleOperand = 11,       // a double literal in an expression
    VariableOperand = 12,     // a scalar read in an expression
    ArrayOperand = 13,        // an array read in an expression
    OperandChannel = 14,      // a digit of a read's lane list
    OperandBroadcast = 15,    // the digit of a read's lane selector
    AssignedName = 16,        // the target of an assignment
    AssignmentChannel = 17,   // a digit of the target's lane list
    AssignmentBroadcast = 18, // the digit of the target's lane selector
    HopKeyword = 19,
    HopSize = 20,
    LoopKeyword = 21,
    LoopCount = 22,
    StageKeyword = 23,
    StageNumber = 24,
    FunctionName = 25,
};
