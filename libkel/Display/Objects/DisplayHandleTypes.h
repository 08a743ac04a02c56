// The handle types of display objects for plugin callbacks: "DisplayObject"
// and its child "GroupObject". A display object added or filled as a
// "DisplayObject" is stored as a "GroupObject" when it is a group, so its
// handle passes wherever either is expected.
#ifndef KEL_DISPLAY_OBJECTS_DISPLAYHANDLETYPES_H
#define KEL_DISPLAY_OBJECTS_DISPLAYHANDLETYPES_H

#include "Core/HandleScope.h"

namespace Kel {

const HandleType& DisplayObjectHandleType();
const HandleType& GroupObjectHandleType();

} // namespace Kel

#endif // KEL_DISPLAY_OBJECTS_DISPLAYHANDLETYPES_H
