/*
 * Manages the strong reference that a SharedCount holds on a UseCount. Constructors and
 * assignments retain the new count. Replace releases the old count before storing the new one.
 * Adopt takes over an existing reference without retaining. Moves pass the pointer across and
 * leave the source null.
 */
#include "Core/SharedCount.h"

#include "Core/WeakCount.h"

#include <cstdio>

namespace Kel {

// The pointer constructor and the copy constructor each add one strong reference; a null count
// adds nothing.
SharedCount::SharedCount(UseCount* count)
:   fCount(count)
{
    if (fCount)
    {
        fCount->RetainStrong();
    }
}

SharedCount::SharedCount(const SharedCount& other)
:   SharedCount(other.fCount)
{
}

SharedCount::~SharedCount()
{
    if (fCount)
    {
        fCount->ReleaseStrong();
    }
}

// No RetainStrong here; the new count's starting reference becomes this count's.
SharedCount SharedCount::Adopt(UseCount* count)
{
    SharedCount result;
    result.fCount = count;
    return result;
}

void SharedCount::Replace(UseCount* retained)
{
    // The old object goes before this count refers to the new one.
    if (fCount)
    {
        fCount->ReleaseStrong();
    }
    fCount = retained;
}

SharedCount& SharedCount::operator=(UseCount* count)
{
    // The count is retained before Replace releases the old one, so it stays alive even if that
    // release destroys something that held it.
    if (count != fCount)
    {
        if (count)
        {
            count->RetainStrong();
        }
        Replace(count);
    }
    return *this;
}

SharedCount& SharedCount::operator=(const SharedCount& other)
{
    // Equal counts fall through the equality check in the pointer assignment, so self-assignment
    // changes nothing.
    return *this = other.fCount;
}

SharedCount& SharedCount::operator=(SharedCount&& other) noexcept
{
    if (this != &other)
    {
        UseCount* count = other.fCount;
        other.fCount = nullptr;
        // Both objects held a reference to the same count; one is released so that exactly one
        // remains.
        if (count == fCount)
        {
            if (count)
            {
                count->ReleaseStrong(); // both held one; keep just ours
            }
        }
        else
        {
            Replace(count);
        }
    }
    return *this;
}

SharedCount& SharedCount::operator=(const WeakCount& other)
{
    UseCount* count = other.GetUseCount();
    if (count == fCount)
    {
        return *this;
    }
    // RetainStrongIfAlive fails for a disposed object, and this count then becomes empty.
    Replace(count && count->RetainStrongIfAlive() ? count : nullptr);
    return *this;
}

void SharedCount::Log() const
{
    if (!fCount)
    {
        printf("\t[SharedCount] UseCount is NULL.");
    }
    else
    {
        printf("\t[%p]\tstrong(%d)\tweak(%d)", (void*)fCount, (int)fCount->GetStrongCount(),
               (int)fCount->GetWeakCount());
    }
}

} // namespace Kel
