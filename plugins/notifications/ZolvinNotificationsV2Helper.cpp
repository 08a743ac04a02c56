#include "ZolvinNotificationsV2Helper.h"

namespace Zolvin {

ZolvinNotificationsV2Helper& ZolvinNotificationsV2Helper::shared()
{
    // A function-local static: its one-time creation is thread-safe.
    static ZolvinNotificationsV2Helper* sShared = new ZolvinNotificationsV2Helper();
    return *sShared;
}

} // namespace Zolvin
