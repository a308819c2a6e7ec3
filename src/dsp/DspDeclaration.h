#pragma once
// One declaration of the translator's output: a name of the source or a constant or scratch
// variable that the code generator added.

#include <string>

struct DspDeclaration
{
    std::string name;
    std::string typeName; // the keyword as written ("streamin", "float") or a generated type name
    int type = 0;         // value type code
    bool isConstant = false;
    std::string initialiser; // empty, or the text from '=' on
    int arraySize = 0;       // 0 for scalars
};
