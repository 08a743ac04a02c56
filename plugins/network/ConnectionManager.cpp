/*
 * Keeps raw pointers to a library's live connections in start order. OnStartConnection appends
 * one, and OnEndConnection removes every entry equal to the pointer.
 */
#include "ConnectionManager.h"

#include "ZolvinURLConnection.h"

#include <algorithm>

namespace Zolvin {

void ConnectionManager::OnStartConnection(ZolvinURLConnection* connection)
{
    fConnectionList.push_back(connection);
}

void ConnectionManager::OnEndConnection(ZolvinURLConnection* connection)
{
    fConnectionList.erase(std::remove(fConnectionList.begin(), fConnectionList.end(), connection),
                          fConnectionList.end());
}

void ConnectionManager::CancelAllConnections()
{
    while (!fConnectionList.empty())
    {
        ZolvinURLConnection* last = fConnectionList.back();
        last->Invalidate();
        last->Cancel(); // ends it, which takes it off the list
        // If Cancel left the connection at the back, it is popped here, so each pass shrinks the
        // list and the loop ends.
        if (!fConnectionList.empty() && fConnectionList.back() == last)
        {
            fConnectionList.pop_back();
        }
    }
}

} // namespace Zolvin
