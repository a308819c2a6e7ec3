// Code generation for the maths functions of the language.

#include "dsp/DspTranslator.h"

namespace
{

[[noreturn]] void NotGenerated(const char* function)
{
    throw DspInternalError(std::string("'") + function +
                           "' Function: no code generation for it in this translator");
}

} // namespace

void CDspTranslator::AddFunction(DspFunction function)
{
    switch (function)
    {
    case DspFunction::Abs:
        return AddAbs();
    case DspFunction::Sign:
        return AddSign();
    case DspFunction::Sqrt:
        return AddSqrt();
    case DspFunction::Exp:
        return AddExp();
    case DspFunction::Ln:
        Append("\r\n// 'Ln' Function");
        return AddLogarithm("fldln2");
    case DspFunction::Log10:
        Append("\r\n// 'Log10' Function");
        return AddLogarithm("fldlg2");
    case DspFunction::Log2:
        Append("\r\n// 'Log2' Function");
        return AddLogarithm("fld1");
    case DspFunction::Floor:
        return AddFloorCeil(false);
    case DspFunction::Ceil:
        return AddFloorCeil(true);
    case DspFunction::Sin:
        return AddSin();
    case DspFunction::Cos:
        return AddCos();
    case DspFunction::Tan:
        return AddTan();
    case DspFunction::Trunc:
        return AddTrunc();
    case DspFunction::RndInt:
        return AddRndInt();
    case DspFunction::Denorm:
        return AddDenorm();
    case DspFunction::Int:
        return AddInt();
    case DspFunction::Float:
        return AddFloat();
    case DspFunction::Double:
        return AddDouble();
    case DspFunction::Bool:
        return AddBool();
    case DspFunction::Max:
        return AddMinMax(18);
    case DspFunction::Min:
        return AddMinMax(19);
    case DspFunction::Pow:
        return AddSimpleOperation('^');
    }
    throw DspInternalError("Unsupported function");
}

void CDspTranslator::AddAbs()
{
    NotGenerated("Abs");
}
void CDspTranslator::AddSign()
{
    NotGenerated("Sign");
}
void CDspTranslator::AddSqrt()
{
    NotGenerated("Sqrt");
}
void CDspTranslator::AddExp()
{
    NotGenerated("Exp");
}
void CDspTranslator::AddLogarithm(const std::string&)
{
    NotGenerated("Logarithm");
}
void CDspTranslator::AddSin()
{
    NotGenerated("Sin");
}
void CDspTranslator::AddCos()
{
    NotGenerated("Cos");
}
void CDspTranslator::AddTan()
{
    NotGenerated("Tan");
}
void CDspTranslator::AddFloorCeil(bool ceiling)
{
    NotGenerated(ceiling ? "Ceil" : "Floor");
}
void CDspTranslator::AddRndInt()
{
    NotGenerated("RndInt");
}
void CDspTranslator::AddInt()
{
    NotGenerated("Int");
}
void CDspTranslator::AddTrunc()
{
    NotGenerated("Trunc");
}
void CDspTranslator::AddFloat()
{
    NotGenerated("Float");
}
void CDspTranslator::AddDouble()
{
    NotGenerated("Double");
}
void CDspTranslator::AddBool()
{
    NotGenerated("Bool");
}
void CDspTranslator::AddDenorm()
{
    NotGenerated("Denorm");
}
void CDspTranslator::AddMinMax(int function)
{
    NotGenerated(function == 18 ? "Max" : "Min");
}
