// The grammar instantiated with the translator's actions. The only translation unit that
// compiles the translator's grammar.

#include "dsp/DspGrammer.h"
#include "dsp/DspTranslator.h"

class CDspTranslatorParser : public CDspBase<CDspTranslator>
{
public:
    using CDspBase<CDspTranslator>::CDspBase;
};

CDspTranslator::CDspTranslator() = default;
CDspTranslator::~CDspTranslator() = default;

bool CDspTranslator::Parse(const std::string& dspCode)
{
    if (!m_parser)
        m_parser = std::make_unique<CDspTranslatorParser>(*this);
    m_compatibilityMode = 0;
    m_errorPosition = -1;
    m_textStart = dspCode.data();
    const char* stop = m_textStart;
    bool parsed = m_parser->Parse(m_textStart, m_textStart + dspCode.size(), &stop);
    if (!parsed)
        m_errorPosition = static_cast<int>(stop - m_textStart);
    return parsed;
}
