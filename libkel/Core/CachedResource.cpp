/*
 * Keeps each resource in a circular doubly linked list whose lone node points at itself, and
 * registers it in the cache under its key while alive, removing that entry on destruction.
 */
#include "Core/CachedResource.h"

#include "Core/MResourceCache.h"

namespace Kel {

CachedResource::CachedResource(MResourceCache& cache, const char* key)
:   fCache(cache),
    fKey(cache.GetAllocator()),
    fNext(this),
    fPrev(this)
{
    SetKey(key);
}

CachedResource::~CachedResource()
{
    Unlink();
    const char* key = fKey.GetString();
    if (key && *key)
    {
        fCache.SetResource(nullptr, key);
    }
}

void CachedResource::SetKey(const char* key)
{
    const char* current = fKey.GetString();
    if (!key || !*key || (current && *current))
    {
        return;
    }
    fCache.SetResource(this, key);
    fKey.Set(key);
}

void CachedResource::Unlink()
{
    if (IsLinked())
    {
        fPrev->fNext = fNext;
        fNext->fPrev = fPrev;
        fNext = this;
        fPrev = this;
    }
}

void CachedResource::InsertAfter(CachedResource& head, CachedResource& node)
{
    if (&node == &head)
    {
        return;
    }
    // Unlinking first lets a node move within its own list; the head pointers are rewritten last
    // so head.fNext still names the old successor.
    node.Unlink();
    node.fNext = head.fNext;
    node.fPrev = &head;
    head.fNext->fPrev = &node;
    head.fNext = &node;
}

} // namespace Kel
