#include "graph/GOConnectorSymbol.h"

#include "style/SchematicStyle.h"

namespace
{

// Glyph shape and the type's style ids in the connector background block and the link block;
// its border, icon and shadow, highlight and contrast ids stand at the same place in the
// blocks that follow.
struct GlyphRow
{
    int code;
    int shape;
    int background;
    int link;
};

using S = CGOConnectorSymbol;
constexpr GlyphRow kGlyphRows[] = {
    {1, S::kCircle, 765, 616},       {2, S::kCircle, 768, 619},  {3, S::kCircle, 770, 622},
    {4, S::kCircle, 790, 641},       {5, S::kCircle, 798, 649},  {6, S::kCircle, 792, 643},
    {7, S::kCircle, 779, 630},       {8, S::kCircle, 780, 631},  {9, S::kCircle, 773, 626},
    {12, S::kCircle, 781, 632},      {13, S::kCircle, 782, 633}, {14, S::kCircle, 784, 635},
    {15, S::kCircle, 772, 624},      {16, S::kCircle, 785, 636}, {17, S::kCircle, 786, 637},
    {18, S::kCircle, 787, 638},      {20, S::kCircle, 801, 652}, {21, S::kCircle, 809, 660},
    {23, S::kArray, 769, 621},       {24, S::kArray, 771, 623},  {25, S::kCircle, 799, 650},
    {27, S::kCircle, 767, 618},      {28, S::kCircle, 793, 644}, {29, S::kArray, 775, 628},
    {30, S::kCircle, 789, 640},      {31, S::kCircle, 794, 645}, {32, S::kArray, 778, 629},
    {33, S::kArray, 766, 617},       {34, S::kCircle, 795, 646}, {35, S::kMemory, 805, 656},
    {36, S::kMemoryArray, 806, 657}, {37, S::kMemory, 807, 658}, {38, S::kMemory, 808, 659},
    {39, S::kCircle, 802, 653},      {42, S::kCircle, 791, 642}, {43, S::kCircle, 783, 634},
    {44, S::kCircle, 803, 654},      {45, S::kDouble, 804, 655}, {46, S::kDouble, 800, 651},
    {47, S::kDouble, 796, 647},      {48, S::kDouble, 797, 648}, {49, S::kCircle, 777, 620},
    {50, S::kCircle, 776, 625},      {51, S::kCircle, 788, 639}, {52, S::kCircle, 774, 627},
};

} // namespace

CGOConnectorSymbol::CGOConnectorSymbol(int code, const std::string& name)
    : m_code(code), m_name(name)
{
    m_rect = {-1, -1, 2, 2};
    for (const GlyphRow& row : kGlyphRows)
    {
        if (row.code != code)
            continue;
        m_shapeKind = row.shape;
        const int connector = row.background - kStyleConnectorBackgroundBlock;
        const int link = row.link - kStyleLinkBlock;
        m_backgroundId = row.background;
        m_borderId = kStyleConnectorBorderBlock + connector;
        m_iconId = kStyleConnectorIconBlock + connector;
        m_shadowId = kStyleConnectorShadowBlock + connector;
        m_linkId = row.link;
        m_linkHighlightId = kStyleLinkHighlightBlock + link;
        m_linkContrastId = kStyleLinkContrastBlock + link;
        return;
    }
}

void CGOConnectorSymbol::Draw(platform::Graphics*, float, platform::PointF)
{
    // Glyphs are drawn by the drawing layer; a record without a shape draws nothing.
}

bool AreRectsEqual(const platform::RectF& a, const platform::RectF& b)
{
    return a == b;
}
