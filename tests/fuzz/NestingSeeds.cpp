// Seeds that nest deeply, so that the harnesses reach the depth limits of the recursive
// readers: DSP code, expressions, grammar rules, SVG groups and schematics of modules inside
// modules, each both just within its reader's limit and far beyond it. The harnesses run on a
// small stack (SmallStackRunner.cpp), where a reader without a limit overflows on them.

#include "SchematicBuilder.h"
#include "Seeds.h"
#include "dsp/DspGrammer.h"
#include "platform/Archive.h"
#include "support/NestedModules.h"

#include <algorithm>
#include <stdexcept>

namespace fuzz
{

namespace
{

std::string Repeated(const std::string& text, int count)
{
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

} // namespace

std::vector<uint8_t> NestedModuleSchematic(int modules)
{
    // A schematic whose root holds one empty module, whose record is then replaced by one that
    // nests the given number of modules.
    SchematicBuilder schematic("nesting");
    CInst* module = schematic.Add(1, 4, 4);
    const std::vector<uint8_t> stream = schematic.Save();
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    module->SaveCommon(archive);
    const std::vector<uint8_t> saved = file.Detach();
    const auto at = std::search(stream.begin(), stream.end(), saved.begin(), saved.end());
    if (at == stream.end())
        throw std::logic_error("the module's record is not in the schematic stream");

    const std::vector<uint8_t> nested = NestedModuleRecord(modules);
    std::vector<uint8_t> result(stream.begin(), at);
    result.insert(result.end(), nested.begin(), nested.end());
    result.insert(result.end(), at + std::ptrdiff_t(saved.size()), stream.end());
    return result;
}

void WriteNestingSeeds(const std::filesystem::path& root)
{
    // DSP code: parentheses, unary operators, calls, indexes and blocks.
    const std::string declarations = "streamin in; streamout out; float a[4];\n";
    for (int levels : {kMaxDspNesting - 2, 5000})
    {
        const std::string suffix = "-" + std::to_string(levels);
        const std::vector<std::pair<std::string, std::string>> codes = {
            {"parentheses", "out = " + Repeated("(", levels) + "in" + Repeated(")", levels) + ";"},
            {"not", "out = " + Repeated("!", levels) + "in;"},
            {"minus", "out = " + Repeated("- ", levels) + "in;"},
            {"calls", "out = " + Repeated("abs(", levels) + "in" + Repeated(")", levels) + ";"},
            {"indexes", "out = " + Repeated("a[", levels) + "0" + Repeated("]", levels) + ";"},
            {"hops", Repeated("hop(4) {", levels) + "out = in;" + Repeated("}", levels)},
            {"loops", Repeated("loop(2) {", levels) + "out = in;" + Repeated("}", levels)},
        };
        for (const auto& [name, code] : codes)
            WriteSeed(root / "dsp_translator", "nesting-" + name + suffix,
                      Bytes(declarations + code));
    }

    // Expressions just within the evaluator's limit of nested factors, and far beyond it.
    for (int levels : {120, 5000})
    {
        const std::string suffix = "-" + std::to_string(levels);
        WriteSeed(root / "expression", "nesting-parentheses" + suffix,
                  Bytes(Repeated("(", levels) + "x" + Repeated(")", levels)));
        WriteSeed(root / "expression", "nesting-minus" + suffix,
                  Bytes(Repeated("-", levels) + "1"));
        WriteSeed(root / "expression", "nesting-calls" + suffix,
                  Bytes(Repeated("sin(", levels) + "1" + Repeated(")", levels)));
    }

    // A rule that calls itself once per character: S0 = S1 S0, S1 = [a-z] S2, S2 = S0?, over
    // a text long enough to pass the limit of nested rules.
    std::vector<uint8_t> grammar = {2, 9, 1, 0, 0x80, 1, 'a', 'z', 2, 6, 0, 0, 0x80};
    grammar.insert(grammar.end(), 2000, 'a');
    WriteSeed(root / "rules", "nesting-self", grammar);

    // SVG groups inside groups.
    WriteSeed(root / "svg", "nesting-groups",
              Bytes("<svg width='8' height='8'>" + Repeated("<g opacity='0.9'>", 20000) +
                    "<rect width='4' height='4' fill='red'/>" + Repeated("</g>", 20000) +
                    "</svg>"));
}

} // namespace fuzz
