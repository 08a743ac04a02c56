/*
 * Defines the two display handle types as function-local statics, so each has one shared address.
 * The refine callback of DisplayObject picks the group type for any object whose AsGroupObject is
 * non-null, and GroupObject names DisplayObject as its parent.
 */
#include "Display/Objects/DisplayHandleTypes.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"

namespace Kel {

namespace {

const HandleType* Refine(void* object)
{
    DisplayObject* displayObject = static_cast<DisplayObject*>(object);
    if (displayObject && displayObject->AsGroupObject())
    {
        return &GroupObjectHandleType();
    }
    return &DisplayObjectHandleType();
}

} // namespace

const HandleType& DisplayObjectHandleType()
{
    static const HandleType sType = {"DisplayObject", nullptr, Refine};
    return sType;
}

const HandleType& GroupObjectHandleType()
{
    static const HandleType sType = {"GroupObject", &DisplayObjectHandleType(), nullptr};
    return sType;
}

} // namespace Kel
