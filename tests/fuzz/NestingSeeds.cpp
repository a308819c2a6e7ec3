// Seeds that nest deeply, so that the harnesses reach the depth limits of the recursive
// readers: DSP code, expressions, grammar rules, SVG groups and schematics of modules inside
// modules, each both just within its reader's limit and far beyond it. The harnesses run on a
// small stack (SmallStackRunner.cpp), where a reader without a limit overflows on them.

#include "SchematicBuilder.h"
#include "Seeds.h"
#include "dsp/DspGrammer.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"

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

std::vector<uint8_t> Saved(CInst* component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component->SaveCommon(archive);
    return file.Detach();
}

std::vector<uint8_t>::const_iterator Find(const std::vector<uint8_t>& bytes,
                                          const std::vector<uint8_t>& part)
{
    const auto found = std::search(bytes.begin(), bytes.end(), part.begin(), part.end());
    if (found == bytes.end())
        throw std::logic_error("a module record is not where the seed expects it");
    return found;
}

} // namespace

std::vector<uint8_t> NestedModuleSchematic(int modules)
{
    // A schematic whose root holds a module holding an empty module; then the record of the
    // outer module is replaced by one that nests the given number of modules, made by
    // repeating what lies before and after the inner record.
    SchematicBuilder schematic("nesting");
    auto* outer = static_cast<CInstCustom*>(schematic.Add(1, 4, 4, "outer"));
    outer->m_content->AddComponent(CreateInstById(1, outer, {2, 2}));
    const std::vector<uint8_t> stream = schematic.Save();
    const std::vector<uint8_t> inner = Saved(outer->m_content->m_components[0]);
    const std::vector<uint8_t> whole = Saved(outer);
    const auto innerAt = Find(whole, inner);
    const std::vector<uint8_t> before(whole.begin(), innerAt);
    const std::vector<uint8_t> after(innerAt + std::ptrdiff_t(inner.size()), whole.end());

    std::vector<uint8_t> nested;
    for (int i = 1; i < modules; ++i)
        nested.insert(nested.end(), before.begin(), before.end());
    nested.insert(nested.end(), inner.begin(), inner.end());
    for (int i = 1; i < modules; ++i)
        nested.insert(nested.end(), after.begin(), after.end());

    const auto wholeAt = Find(stream, whole);
    std::vector<uint8_t> result(stream.begin(), wholeAt);
    result.insert(result.end(), nested.begin(), nested.end());
    result.insert(result.end(), wholeAt + std::ptrdiff_t(whole.size()), stream.end());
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
