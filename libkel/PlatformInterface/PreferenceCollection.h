// Kel::PreferenceCollection: several preferences carried at once to the
// platform's store, in the order they were added and found by key name.
// Key names are unique: Add keeps an existing entry, Merge replaces its
// value. The collection owns its preferences; pointers from the getters stay
// valid until the entry is removed or the collection is cleared, assigned or
// destroyed.
#ifndef KEL_PLATFORM_INTERFACE_PREFERENCECOLLECTION_H
#define KEL_PLATFORM_INTERFACE_PREFERENCECOLLECTION_H

#include "PlatformInterface/Preference.h"

#include <map>
#include <vector>

namespace Kel {

class PreferenceCollection
{
public:
    PreferenceCollection() = default;
    PreferenceCollection(const PreferenceCollection& other);
    // Assigning a collection to itself changes nothing.
    PreferenceCollection& operator=(const PreferenceCollection& other);
    virtual ~PreferenceCollection();

    // A heap copy of the preference, unless its key name is already there
    // (then nothing changes and the answer is false).
    bool Add(const Preference& preference);
    bool Add(const char* keyName, const PreferenceValue& value);
    bool Add(const SharedPtr<std::string>& keyName, const PreferenceValue& value);
    // Every entry of other: added when its key is new, else its value
    // replaces the existing entry's (which keeps its position).
    void Merge(const PreferenceCollection& other);

    bool Contains(const char* keyName) const { return nullptr != GetByKey(keyName); }
    Preference* GetByKey(const char* keyName) const;
    int GetCount() const { return (int)fEntries.size(); }
    // Null for a negative position or one not below the count.
    Preference* GetByIndex(int index) const;

    // Later entries move down by one.
    bool RemoveByIndex(int index);
    bool RemoveByKey(const char* keyName);
    void Clear();

private:
    // Byte order; null sorts before every text, so a null key finds only a
    // null key, which no entry has.
    struct KeyLess
    {
        bool operator()(const char* a, const char* b) const;
    };

    std::map<const char*, Preference*, KeyLess> fIndex; // keys are the entries' own texts
    std::vector<Preference*> fEntries;
};

} // namespace Kel

#endif // KEL_PLATFORM_INTERFACE_PREFERENCECOLLECTION_H
