// Zolvin::ConnectionManager: the live requests of one network library.
#ifndef ZOLVIN_PLUGINS_NETWORK_CONNECTIONMANAGER_H
#define ZOLVIN_PLUGINS_NETWORK_CONNECTIONMANAGER_H

#include <cstddef>
#include <vector>

namespace Zolvin {

class ZolvinURLConnection;

class ConnectionManager
{
public:
    void OnStartConnection(ZolvinURLConnection* connection);
    void OnEndConnection(ZolvinURLConnection* connection);
    // From the last to the first: cut each off from Lua, then cancel it.
    void CancelAllConnections();
    size_t Count() const { return fConnectionList.size(); }

private:
    std::vector<ZolvinURLConnection*> fConnectionList;
};

} // namespace Zolvin

#endif
