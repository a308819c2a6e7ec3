/*
 * Defines plain numeric codes and no behaviour. Apart from PathPointType, the types are scoped
 * enums over int32_t, so using one as a number takes a cast. Some order matters as well as the
 * values: HatchStyle and LineJoin arguments are checked by comparing them with the first and last
 * members.
 */
#pragma once
// The mode and style codes of the 2-D drawing API, with the values stored files and scripts
// use for them.

#include <cstdint>

namespace platform
{

enum class FillMode : int32_t
{
    Alternate = 0,
    Winding = 1,
};

enum class CombineMode : int32_t
{
    Replace = 0,
    Intersect = 1,
    Union = 2,
    Xor = 3,
    Exclude = 4,
    Complement = 5,
};

enum class MatrixOrder : int32_t
{
    Prepend = 0,
    Append = 1,
};

enum class SmoothingMode : int32_t
{
    Invalid = -1,
    Default = 0,
    HighSpeed = 1,
    HighQuality = 2,
    None = 3,
    AntiAlias = 4,
    // A second name for value 4, so the two cannot be told apart once stored, nor both appear as
    // cases of one switch.
    AntiAlias8x4 = 4,
    AntiAlias8x8 = 5,
};

enum class CompositingMode : int32_t
{
    SourceOver = 0,
    SourceCopy = 1,
};

// Where pixels lie: in the default modes pixel (0, 0) is centred on the point (0, 0); with
// Half and HighQuality it covers the square from (0, 0) to (1, 1).
enum class PixelOffsetMode : int32_t
{
    Invalid = -1,
    Default = 0,
    HighSpeed = 1,
    HighQuality = 2,
    None = 3,
    Half = 4,
};

enum class InterpolationMode : int32_t
{
    Invalid = -1,
    Default = 0,
    LowQuality = 1,
    HighQuality = 2,
    Bilinear = 3,
    Bicubic = 4,
    NearestNeighbor = 5,
    HighQualityBilinear = 6,
    HighQualityBicubic = 7,
};

// Kept for the text drawing, which reads it.
enum class TextRenderingHint : int32_t
{
    SystemDefault = 0,
    SingleBitPerPixelGridFit = 1,
    SingleBitPerPixel = 2,
    AntiAliasGridFit = 3,
    AntiAlias = 4,
    ClearTypeGridFit = 5,
};

enum class Unit : int32_t
{
    World = 0,
    Display = 1,
    Pixel = 2,
};

enum class DashStyle : int32_t
{
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Custom = 5,
};

// The codes fall into groups: plain caps below 0x10, anchors from 0x10 to 0x14, and Custom.
enum class LineCap : int32_t
{
    Flat = 0,
    Square = 1,
    Round = 2,
    Triangle = 3,
    NoAnchor = 0x10,
    SquareAnchor = 0x11,
    RoundAnchor = 0x12,
    DiamondAnchor = 0x13,
    ArrowAnchor = 0x14,
    // Separates the groups: DiamondAnchor, 0x13, masked gives 0x10, while Round, 0x02, gives 0.
    // Custom gives 0xF0.
    AnchorMask = 0xF0,
    Custom = 0xFF,
};

enum class DashCap : int32_t
{
    Flat = 0,
    // Value 1 is left out, so Round and Triangle keep the numbers they have in LineCap.
    Round = 2,
    Triangle = 3,
};

// CustomLineCap::SetStrokeJoin accepts whatever lies from Miter to MiterClipped, so a new join
// placed outside that range would be refused there.
enum class LineJoin : int32_t
{
    Miter = 0,
    Bevel = 1,
    Round = 2,
    MiterClipped = 3,
};

enum class PenAlignment : int32_t
{
    Center = 0,
    Inset = 1,
};

// The numbers match those of BrushType, member for member.
enum class PenType : int32_t
{
    SolidColor = 0,
    HatchFill = 1,
    TextureFill = 2,
    PathGradient = 3,
    LinearGradient = 4,
};

enum class WrapMode : int32_t
{
    Tile = 0,
    TileFlipX = 1,
    TileFlipY = 2,
    // The two flips combine as bits: 1 | 2 is 3. Clamp, 4, has neither flip bit set.
    TileFlipXY = 3,
    Clamp = 4,
};

enum class LinearGradientMode : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,
    BackwardDiagonal = 3,
};

// The kind of each point of a path: the low three bits, then flags.
enum PathPointType : uint8_t
{
    PathPointTypeStart = 0,
    PathPointTypeLine = 1,
    PathPointTypeBezier = 3,
    // Strips the flags: 0x83 is a Bezier point that closes its subpath, and 0x83 & 7 gives 3.
    PathPointTypePathTypeMask = 7,
    PathPointTypeDashMode = 0x10,
    PathPointTypePathMarker = 0x20,
    PathPointTypeCloseSubpath = 0x80,
};

// Values run on without gaps from 0 to SolidDiamond, 52, which lets HatchBrush check a style with
// two comparisons. A style inserted in the middle would renumber those after it.
enum class HatchStyle : int32_t
{
    Horizontal = 0,
    Vertical,
    ForwardDiagonal,
    BackwardDiagonal,
    Cross,
    DiagonalCross,
    Percent05,
    Percent10,
    Percent20,
    Percent25,
    Percent30,
    Percent40,
    Percent50,
    Percent60,
    Percent70,
    Percent75,
    Percent80,
    Percent90,
    LightDownwardDiagonal,
    LightUpwardDiagonal,
    DarkDownwardDiagonal,
    DarkUpwardDiagonal,
    WideDownwardDiagonal,
    WideUpwardDiagonal,
    LightVertical,
    LightHorizontal,
    NarrowVertical,
    NarrowHorizontal,
    DarkVertical,
    DarkHorizontal,
    DashedDownwardDiagonal,
    DashedUpwardDiagonal,
    DashedHorizontal,
    DashedVertical,
    SmallConfetti,
    LargeConfetti,
    ZigZag,
    Wave,
    DiagonalBrick,
    HorizontalBrick,
    Weave,
    Plaid,
    Divot,
    DottedGrid,
    DottedDiamond,
    Shingle,
    Trellis,
    Sphere,
    SmallGrid,
    SmallCheckerBoard,
    LargeCheckerBoard,
    OutlinedDiamond,
    SolidDiamond,
    // The number of distinct styles, not a style itself; it lies outside Min to Max.
    Total,
    // Another name for Cross, value 4; it adds no pattern.
    LargeGrid = Cross,
    Min = Horizontal,
    Max = SolidDiamond,
};

} // namespace platform
