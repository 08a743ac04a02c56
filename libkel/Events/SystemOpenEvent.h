// The application was asked to open a URL. The command-line arguments and
// directory are set only by hosts that have them.
#ifndef KEL_SYSTEM_OPEN_EVENT_H
#define KEL_SYSTEM_OPEN_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class SystemOpenEvent : public EventBase
{
public:
    explicit SystemOpenEvent(const char* url);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    void SetCommandLineArgs(const char* const* arguments, int count) { fArguments = arguments; fArgumentCount = count; }
    void SetCommandLineDir(const char* directory) { fDirectory = directory; }

    static const char kName[];

private:
    const char* fUrl;
    const char* const* fArguments;
    int fArgumentCount;
    const char* fDirectory;
};

} // namespace Kel

#endif
