// A registry of cached resources: keyed ones are found by their key, every
// one is linked into the owner's resource list.
#ifndef KEL_MRESOURCE_CACHE_H
#define KEL_MRESOURCE_CACHE_H

struct Kel_Allocator;

namespace Kel {

class CachedResource;

class MResourceCache
{
public:
    // Null for a null key or an unknown one.
    virtual CachedResource* GetResource(const char* key) const = 0;
    // With a resource: registers it under the key and links it into the list.
    // With null: unregisters whatever the key holds.
    virtual void SetResource(CachedResource* resource, const char* key) = 0;
    virtual Kel_Allocator* GetAllocator() const = 0;
    // Links a resource into the list without a key.
    virtual void AddResource(CachedResource& resource) = 0;

protected:
    ~MResourceCache() = default;
};

} // namespace Kel

#endif
