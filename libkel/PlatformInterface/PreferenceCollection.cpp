/*
 * Keeps each preference twice: an owned heap pointer in fEntries in insertion order, and the same
 * pointer in fIndex keyed by that entry's own key text. Every change updates both containers.
 * Removal deletes an entry only after both have dropped it, because the index key points into the
 * entry. Copy construction and assignment rebuild the collection through Merge.
 */
#include "PlatformInterface/PreferenceCollection.h"

#include <algorithm>
#include <cstring>

namespace Kel {

bool PreferenceCollection::KeyLess::operator()(const char* a, const char* b) const
{
    // A null key is less than any text and two nulls are equivalent, which keeps a strict weak
    // order without ever handing strcmp a null: (null, "a") is true, ("a", null) and (null, null)
    // are false.
    if (!a || !b)
    {
        return !a && b;
    }
    return strcmp(a, b) < 0;
}

PreferenceCollection::PreferenceCollection(const PreferenceCollection& other)
{
    // fEntries starts empty here, so Merge adds a heap copy of each of other's entries in the same
    // order.
    Merge(other);
}

PreferenceCollection& PreferenceCollection::operator=(const PreferenceCollection& other)
{
    if (this != &other) // clearing first would lose every entry of a self-assignment
    {
        Clear();
        Merge(other);
    }
    return *this;
}

PreferenceCollection::~PreferenceCollection()
{
    Clear();
}

bool PreferenceCollection::Add(const Preference& preference)
{
    // Duplicate key: the existing entry stays unchanged.
    if (Contains(preference.GetKeyName()))
    {
        return false;
    }
    Preference* entry = new Preference(preference);
    fEntries.push_back(entry);
    // Keyed by the copy's key text, not the argument's, because the argument may be a temporary
    // (as in the two overloads below); the text lives as long as the entry.
    fIndex[entry->GetKeyName()] = entry;
    return true;
}

bool PreferenceCollection::Add(const char* keyName, const PreferenceValue& value)
{
    return Add(Preference(keyName, value));
}

bool PreferenceCollection::Add(const SharedPtr<std::string>& keyName, const PreferenceValue& value)
{
    return Add(Preference(keyName, value));
}

void PreferenceCollection::Merge(const PreferenceCollection& other)
{
    if (fEntries.empty())
    {
        fEntries.reserve(other.fEntries.size());
    }
    // By position, so that merging a collection into itself walks a list
    // that does not change under it.
    const size_t count = other.fEntries.size();
    for (size_t i = 0; i < count; ++i)
    {
        const Preference* entry = other.fEntries[i];
        if (!entry)
        {
            continue;
        }
        Preference* existing = GetByKey(entry->GetKeyName());
        if (existing)
        {
            // Only the value is replaced; the entry keeps its position and key text, so its index
            // entry stays valid.
            existing->SetValue(entry->GetValue());
        }
        else
        {
            Add(*entry);
        }
    }
}

Preference* PreferenceCollection::GetByKey(const char* keyName) const
{
    auto it = fIndex.find(keyName);
    return it == fIndex.end() ? nullptr : it->second;
}

Preference* PreferenceCollection::GetByIndex(int index) const
{
    return index >= 0 && index < GetCount() ? fEntries[(size_t)index] : nullptr;
}

bool PreferenceCollection::RemoveByIndex(int index)
{
    Preference* entry = GetByIndex(index);
    if (!entry)
    {
        return false;
    }
    fIndex.erase(entry->GetKeyName());
    // GetByIndex has already bounds-checked index, so this iterator lies inside the vector.
    fEntries.erase(fEntries.begin() + index);
    delete entry;
    return true;
}

bool PreferenceCollection::RemoveByKey(const char* keyName)
{
    auto it = fIndex.find(keyName);
    if (it == fIndex.end())
    {
        return false;
    }
    Preference* entry = it->second;
    // A linear search by pointer; the entry is present because Add pushes every indexed pointer
    // into fEntries.
    fEntries.erase(std::find(fEntries.begin(), fEntries.end(), entry));
    fIndex.erase(it);
    delete entry;
    return true;
}

void PreferenceCollection::Clear()
{
    // The index is emptied first, since its keys point into the entries about to be deleted.
    fIndex.clear();
    for (Preference* entry : fEntries)
    {
        delete entry;
    }
    fEntries.clear();
}

} // namespace Kel
