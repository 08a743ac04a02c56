/*
 * Turns one Game Center result into the Lua "gameNetwork" event table. The constructor keeps a
 * copy of the error's message and retains the data until the destructor. Push builds the table,
 * and subclasses then call SetDataImage to add an image to its data table.
 */
#include "IPhoneGameCenterEvent.h"

#include "GameServiceRecords.h"

namespace Kel {

const char IPhoneGameCenterEvent::kName[] = "gameNetwork";
const char IPhoneGameCenterEvent::kTypeKey[] = "type";
const char IPhoneGameCenterEvent::kProviderKey[] = "provider";
const char IPhoneGameCenterEvent::kDataKey[] = "data";

// fErrorDescription is declared first, so it exists before the body takes its c_str(). An error
// that IsError() does not flag leaves the event error-free.
IPhoneGameCenterEvent::IPhoneGameCenterEvent(const char* type, const GameServiceError* error, ZolvinValue data)
:   fErrorDescription(error && error->IsError() ? error->message : std::string()),
    fType(type),
    fData(ZolvinValueRetain(data)),
    fErrorMessage(nullptr),
    fErrorCode(0)
{
    if (error && error->IsError())
    {
        SetError(fErrorDescription.c_str(), error->code);
    }
    else
    {
        SetError(nullptr, 0);
    }
}

IPhoneGameCenterEvent::~IPhoneGameCenterEvent()
{
    ZolvinValueRelease(fData);
}

void IPhoneGameCenterEvent::SetError(const char* message, int code)
{
    fErrorMessage = message;
    fErrorCode = code;
}

const char* IPhoneGameCenterEvent::Type() const
{
    return fType;
}

const char* IPhoneGameCenterEvent::Provider() const
{
    return "gamecenter";
}

int IPhoneGameCenterEvent::Push(lua_State* L) const
{
    ZolvinLuaNewEvent(L, kName);
    if (fErrorMessage)
    {
        lua_pushstring(L, fErrorMessage);
        lua_setfield(L, -2, "errorMessage");
        lua_pushinteger(L, fErrorCode);
        lua_setfield(L, -2, "errorCode");
    }
    lua_pushstring(L, Type());
    lua_setfield(L, -2, kTypeKey);
    lua_pushstring(L, Provider());
    lua_setfield(L, -2, kProviderKey);
    // The data field is left out when there is no data or it cannot be pushed.
    if (fData && ZolvinLuaPushValue(L, fData))
    {
        lua_setfield(L, -2, kDataKey);
    }
    return 1;
}

} // namespace Kel

namespace Kel {

void IPhoneGameCenterEvent::SetDataImage(lua_State* L, ZolvinValue image, const char* field)
{
    if (!image)
    {
        return;
    }
    // This expects the event table on top. It fetches the data field, sets the image into it (the
    // event table is then at -2), and pops it so the event table is on top again.
    lua_getfield(L, -1, kDataKey);
    if (lua_istable(L, -1) && ZolvinLuaPushImage(L, image))
    {
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 1);
}

} // namespace Kel
