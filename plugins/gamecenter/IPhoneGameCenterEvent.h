// Kel::IPhoneGameCenterEvent: one result of the Game Center provider as the
// "gameNetwork" event its listener receives: name, the error's message and
// code when the operation failed, type, provider ("gamecenter") and the
// data's Lua form when there is data. A result is an error exactly when
// errorMessage is there. The subclasses add an image or the local player's
// score. Events live on the stack while they are pushed and dispatched.
#ifndef KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTEREVENT_H
#define KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTEREVENT_H

#include "ZolvinPlugin.h"

#include <cstdint>
#include <string>

namespace Kel {

struct GameServiceError;

class IPhoneGameCenterEvent
{
public:
    static const char kName[];
    static const char kTypeKey[];
    static const char kProviderKey[];
    static const char kDataKey[];

    // The type is a constant string; the data is retained (null for none),
    // the error's description copied (null: no error).
    IPhoneGameCenterEvent(const char* type, const GameServiceError* error, ZolvinValue data);
    virtual ~IPhoneGameCenterEvent();
    IPhoneGameCenterEvent(const IPhoneGameCenterEvent&) = delete;
    IPhoneGameCenterEvent& operator=(const IPhoneGameCenterEvent&) = delete;

    // Pushes the event table: 1.
    virtual int Push(lua_State* L) const;
    virtual const char* Type() const;
    virtual const char* Provider() const;
    virtual void SetError(const char* message, int code);

protected:
    // Sets a new image object of the image (when there is one) as the field
    // of the data table of the event pushed on the top, when it has one.
    static void SetDataImage(lua_State* L, ZolvinValue image, const char* field);

private:
    std::string fErrorDescription;
    const char* fType;
    ZolvinValue fData;
    const char* fErrorMessage; // inside fErrorDescription, or null
    int32_t fErrorCode;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTEREVENT_H
