/*
 * Holds one weak reference on a use count for as long as it points at it. Every copy and
 * assignment goes through the UseCount* forms, which take the new reference.
 */
#include "Core/WeakCount.h"

#include "Core/SharedCount.h"

#include <cstdio>

namespace Kel {

WeakCount::WeakCount(UseCount* count)
:   fCount(count)
{
    if (fCount)
    {
        fCount->RetainWeak();
    }
}

WeakCount::WeakCount(const WeakCount& other)
:   WeakCount(other.fCount)
{
}

WeakCount::WeakCount(const SharedCount& other)
:   WeakCount(other.GetUseCount())
{
}

WeakCount::~WeakCount()
{
    if (fCount)
    {
        fCount->ReleaseWeak();
    }
}

WeakCount& WeakCount::operator=(UseCount* count)
{
    // Assigning the count already held changes nothing. The new reference is taken before the old
    // one is dropped, and dropping it may delete the old use count.
    if (count != fCount)
    {
        if (count)
        {
            count->RetainWeak();
        }
        if (fCount)
        {
            fCount->ReleaseWeak();
        }
        fCount = count;
    }
    return *this;
}

WeakCount& WeakCount::operator=(const WeakCount& other)
{
    return *this = other.fCount;
}

WeakCount& WeakCount::operator=(const SharedCount& other)
{
    return *this = other.GetUseCount();
}

void WeakCount::Log() const
{
    if (!fCount)
    {
        printf("\t[WeakCount] UseCount is NULL.");
    }
    else
    {
        printf("\t[%p]\tstrong(%d)\tweak(%d)", (void*)fCount, (int)fCount->GetStrongCount(),
               (int)fCount->GetWeakCount());
    }
}

} // namespace Kel
