// Kel::KitNotificationStore: the local notifications a game scheduled and
// the settings of its notifications, kept in its home (Library/Application
// Support/notifications.sqlite3) so that they outlive the process.
//
//   notifications (id, fire_date, title, body, action, launch_image, sound,
//                  badge, custom)   fire_date: seconds since 1970, UTC;
//                                   custom: the game's data, as a value
//                                   archive (below)
//   defaults                        as KitUserDefaults keeps it: whether
//                                   notifications are authorized, the badge
//
// Every write is one transaction with bound parameters; a store that
// cannot be opened fails the call (logged) and is tried again next time.
//
// The value archive: a kind byte, then for a boolean one byte, a number
// its IEEE bits (8 bytes, least significant first), a string or data a
// 32-bit length and the bytes, an array or dictionary a 32-bit count and
// the elements (a dictionary: key, value). Images are kept as null.
#ifndef KEL_PLATFORM_NOTIFICATIONS_KITNOTIFICATIONSTORE_H
#define KEL_PLATFORM_NOTIFICATIONS_KITNOTIFICATIONSTORE_H

#include "ZolvinValue.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Kel {

class KitBundle;
class KitUserDefaults;

class KitNotificationStore
{
public:
    static std::string PathForBundle(const KitBundle& bundle);

    explicit KitNotificationStore(const std::string& path);
    ~KitNotificationStore();
    KitNotificationStore(const KitNotificationStore&) = delete;
    KitNotificationStore& operator=(const KitNotificationStore&) = delete;

    const std::string& Path() const { return fPath; }

    // Keeps the notification (a dictionary of the notifications client's
    // keys); its new id, or 0 when it could not be kept.
    long long Add(ZolvinValue notification);
    bool Remove(long long id);
    bool RemoveAll();
    // Every kept notification, with its identifier set; the caller releases
    // them.
    std::vector<ZolvinValue> All();

    bool IsAuthorized();
    void SetAuthorized(bool authorized);
    void SetBadge(long badge);

    static std::string Archive(ZolvinValue value);
    // Null for a broken archive.
    static ZolvinValue Unarchive(const std::string& bytes);

private:
    bool Open();
    bool Execute(const char* sql);

    std::string fPath;
    sqlite3* fDatabase;
    std::unique_ptr<KitUserDefaults> fDefaults;
};

} // namespace Kel

#endif // KEL_PLATFORM_NOTIFICATIONS_KITNOTIFICATIONSTORE_H
