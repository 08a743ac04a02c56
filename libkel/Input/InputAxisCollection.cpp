/*
 * Keeps an ordered list of axis pointers with no duplicates or nulls, since every insertion goes
 * through Add, which checks both. Lookups scan from index 0 and return the first axis whose
 * descriptor, descriptor name or axis number matches. Removals by those keys share RemoveWhere.
 * Copying takes the other's allocator pointer and axes, while assignment keeps its own allocator.
 */
#include "Input/InputAxisCollection.h"

#include "Input/InputAxisDescriptor.h"
#include "Input/PlatformInputAxis.h"

#include <algorithm>
#include <cstring>

namespace Kel {

InputAxisCollection::InputAxisCollection(Kel_Allocator* allocator)
:   fAllocator(allocator)
{
}

InputAxisCollection::InputAxisCollection(const InputAxisCollection& other)
:   fAllocator(other.fAllocator)
{
    AddFrom(other);
}

InputAxisCollection& InputAxisCollection::operator=(const InputAxisCollection& other)
{
    // Without this check, clear would empty the source before AddFrom reads it.
    if (this != &other)
    {
        fAxes.clear();
        AddFrom(other);
    }
    return *this;
}

PlatformInputAxis* InputAxisCollection::GetByIndex(int index) const
{
    return (index >= 0 && index < GetCount()) ? fAxes[(size_t)index] : nullptr;
}

PlatformInputAxis* InputAxisCollection::GetByDescriptor(const InputAxisDescriptor& descriptor) const
{
    for (PlatformInputAxis* axis : fAxes)
    {
        if (axis->GetDescriptor() == descriptor)
        {
            return axis;
        }
    }
    return nullptr;
}

PlatformInputAxis* InputAxisCollection::GetByDescriptorName(const char* name) const
{
    for (PlatformInputAxis* axis : fAxes)
    {
        // A null name matches nothing, so the search returns null.
        if (name && 0 == strcmp(axis->GetDescriptor().GetInvariantName(), name))
        {
            return axis;
        }
    }
    return nullptr;
}

PlatformInputAxis* InputAxisCollection::GetByAxisNumber(int number) const
{
    for (PlatformInputAxis* axis : fAxes)
    {
        if (axis->GetDescriptor().GetAxisNumber() == number)
        {
            return axis;
        }
    }
    return nullptr;
}

bool InputAxisCollection::Contains(const PlatformInputAxis* axis) const
{
    return axis && std::find(fAxes.begin(), fAxes.end(), axis) != fAxes.end();
}

void InputAxisCollection::Add(PlatformInputAxis* axis)
{
    if (axis && !Contains(axis))
    {
        fAxes.push_back(axis);
    }
}

void InputAxisCollection::AddFrom(const InputAxisCollection& other)
{
    for (PlatformInputAxis* axis : other.fAxes)
    {
        Add(axis);
    }
}

bool InputAxisCollection::Remove(const PlatformInputAxis* axis)
{
    auto it = std::find(fAxes.begin(), fAxes.end(), axis);
    if (!axis || it == fAxes.end())
    {
        return false;
    }
    fAxes.erase(it);
    return true;
}

bool InputAxisCollection::RemoveAt(int index)
{
    // The index must run from 0 to the count minus 1; otherwise nothing changes.
    if (index < 0 || index >= GetCount())
    {
        return false;
    }
    fAxes.erase(fAxes.begin() + index);
    return true;
}

template <typename Match>
bool InputAxisCollection::RemoveWhere(Match match)
{
    bool removed = false;
    // Going from the end keeps the indices still to visit valid after each erase. With [A, B, C]
    // where A and B match: i=2 keeps C, i=1 erases B leaving [A, C], and i=0 erases A leaving [C].
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        if (match(fAxes[(size_t)i]))
        {
            fAxes.erase(fAxes.begin() + i);
            removed = true;
        }
    }
    return removed;
}

bool InputAxisCollection::RemoveByDescriptor(const InputAxisDescriptor& descriptor)
{
    // Removes every axis with an equal descriptor, not only the first one GetByDescriptor would
    // return.
    return RemoveWhere([&](PlatformInputAxis* a) { return a->GetDescriptor() == descriptor; });
}

bool InputAxisCollection::RemoveByDescriptorName(const char* name)
{
    // A null name returns false without scanning.
    return name && RemoveWhere([&](PlatformInputAxis* a) {
        return 0 == strcmp(a->GetDescriptor().GetInvariantName(), name);
    });
}

bool InputAxisCollection::RemoveByAxisNumber(int number)
{
    return RemoveWhere([&](PlatformInputAxis* a) { return a->GetDescriptor().GetAxisNumber() == number; });
}

} // namespace Kel
