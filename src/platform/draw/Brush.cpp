#include "platform/draw/Brush.h"

namespace platform
{

std::unique_ptr<Brush> SolidBrush::Clone() const
{
    return std::make_unique<SolidBrush>(*this);
}

std::unique_ptr<Pen> Pen::Clone() const
{
    return std::make_unique<Pen>(*this);
}

} // namespace platform
