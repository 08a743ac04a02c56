#include "Display/DisplayObject.h"

namespace Kel
{

DisplayObject::DisplayObject()
:   fProperties(kDefaultProperties)
{
}

DisplayObject::~DisplayObject()
{
}

} // namespace Kel
