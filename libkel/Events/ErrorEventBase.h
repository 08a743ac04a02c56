// Base of the events that may carry an error: `errorMessage` and `errorCode`
// are in the event table only when a message was set.
#ifndef KEL_ERROR_EVENT_BASE_H
#define KEL_ERROR_EVENT_BASE_H

#include "Events/EventBase.h"

namespace Kel {

class ErrorEventBase : public EventBase
{
public:
    ErrorEventBase() : fErrorMessage(nullptr), fErrorCode(0) {}

    void SetError(const char* message, int code)
    {
        fErrorMessage = message;
        fErrorCode = code;
    }
    const char* GetErrorMessage() const { return fErrorMessage; }
    int GetErrorCode() const { return fErrorCode; }

    int Push(lua_State* L) const override;

private:
    const char* fErrorMessage; // borrowed; null when there is no error
    int fErrorCode;
};

} // namespace Kel

#endif
