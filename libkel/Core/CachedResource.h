// A reference-counted object that can be registered with a resource cache
// (the runtime) under a string key and is linked into the cache's circular
// resource list. The registry holds no reference: the count alone decides
// the lifetime, and a dying resource unregisters itself.
#ifndef KEL_CACHED_RESOURCE_H
#define KEL_CACHED_RESOURCE_H

#include "Core/RefCounted.h"
#include "Core/String.h"

namespace Kel {

class MResourceCache;

class CachedResource : public RefCounted
{
public:
    // With a key, registers itself under it at once.
    CachedResource(MResourceCache& cache, const char* key);
    ~CachedResource() override;

    // Registers a resource made without a key; nothing when it has one or
    // none is given.
    void SetKey(const char* key);
    const char* GetKey() const { return fKey.GetString(); }
    MResourceCache& GetCache() const { return fCache; }

    // Leaves the list it is in (a lone node links to itself).
    void Unlink();
    // Moves node right after head.
    static void InsertAfter(CachedResource& head, CachedResource& node);

    CachedResource* GetNext() const { return fNext; }
    CachedResource* GetPrev() const { return fPrev; }
    bool IsLinked() const { return fNext != this; }

private:
    MResourceCache& fCache;
    String fKey;
    CachedResource* fNext;
    CachedResource* fPrev;
};

} // namespace Kel

#endif
