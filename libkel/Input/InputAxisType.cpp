/*
 * Maps each InputAxisType value to its name through one table indexed by the enum, and back:
 * integers by a range check, names by an exact search of that same table. The table's order must
 * match the enum's entry for entry, since GetName, FromIntegerValue and FromName all use the index
 * as the value.
 */
#include "Input/InputAxisType.h"

#include <cstring>

namespace Kel {

namespace {

// Entry i names value i; the 49 names must stay equal in number to kCount, with generic1 to
// generic16 at 31 to 46.
const char* const kNames[InputAxisType::kCount] = {
    "unknown", "x", "y", "z", "rotationX", "rotationY", "rotationZ",
    "leftX", "leftY", "rightX", "rightY", "hatX", "hatY",
    "leftTrigger", "rightTrigger", "gas", "brake", "wheel", "rudder", "throttle",
    "verticalScroll", "horizontalScroll", "orientation",
    "hoverDistance", "hoverMajor", "hoverMinor", "touchSize", "touchMajor", "touchMinor",
    "pressure", "tilt",
    "generic1", "generic2", "generic3", "generic4", "generic5", "generic6", "generic7", "generic8",
    "generic9", "generic10", "generic11", "generic12", "generic13", "generic14", "generic15", "generic16",
    "hatSwitch", "whammyBar",
};

} // anonymous namespace

const char* InputAxisType::GetName() const
{
    return kNames[fValue];
}

bool InputAxisType::FromIntegerValue(int value, InputAxisType& out)
{
    if (value < 0 || value >= kCount)
    {
        return false;
    }
    out = InputAxisType((Value)value);
    return true;
}

bool InputAxisType::FromName(const char* name, InputAxisType& out)
{
    // Walks from the last entry down; a null name skips the loop and returns false, leaving out
    // unchanged.
    for (int i = kCount - 1; name && i >= 0; --i)
    {
        if (0 == strcmp(kNames[i], name))
        {
            out = InputAxisType((Value)i);
            return true;
        }
    }
    return false;
}

} // namespace Kel
