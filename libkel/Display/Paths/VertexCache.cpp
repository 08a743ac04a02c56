/*
 * Owns the vertex, texture, colour and index arrays of one geometry. It also keeps two singly
 * linked lists of extra float and index arrays, each found by comparing a key's address. New nodes
 * go on the front of their list and stay until the cache is destroyed, so a returned array pointer
 * remains usable for the cache's lifetime.
 */
#include "Display/Paths/VertexCache.h"

#include <new>

namespace Kel
{

// Only the addresses of these arrays matter as keys; another string with the same text is a
// different key.
const char VertexCache::ZValuesKey[] = "zValues";
const char VertexCache::PolygonIndexMapKey[] = "polygonIndexMap";

VertexCache::VertexCache(Kel_Allocator* allocator)
:   fAllocator(allocator),
    fVertices(allocator),
    fTexCoords(allocator),
    fColors(allocator),
    fIndices(allocator),
    fFloatArrays(nullptr),
    fIndexArrays(nullptr)
{
}

VertexCache::~VertexCache()
{
    while (fFloatArrays)
    {
        FloatNode* next = fFloatArrays->next;
        delete fFloatArrays;
        fFloatArrays = next;
    }
    while (fIndexArrays)
    {
        IndexNode* next = fIndexArrays->next;
        delete fIndexArrays;
        fIndexArrays = next;
    }
}

Array<float>* VertexCache::FindFloatArray(const void* key) const
{
    if (!key)
    {
        return nullptr;
    }
    // A linear walk by address. Each key has at most one node, because creation looks the key up
    // first.
    for (FloatNode* node = fFloatArrays; node; node = node->next)
    {
        if (node->key == key)
        {
            return &node->array;
        }
    }
    return nullptr;
}

ArrayIndex* VertexCache::FindIndexArray(const void* key) const
{
    if (!key)
    {
        return nullptr;
    }
    for (IndexNode* node = fIndexArrays; node; node = node->next)
    {
        if (node->key == key)
        {
            return &node->array;
        }
    }
    return nullptr;
}

Array<float>* VertexCache::FindOrCreateFloatArray(const void* key, bool create)
{
    Array<float>* found = FindFloatArray(key);
    if (found || !key || !create)
    {
        return found;
    }
    // nothrow turns a failed allocation into a null result instead of an exception.
    FloatNode* node = new (std::nothrow) FloatNode{ fFloatArrays, Array<float>(fAllocator), key };
    if (!node)
    {
        return nullptr;
    }
    fFloatArrays = node;
    return &node->array;
}

ArrayIndex* VertexCache::FindOrCreateIndexArray(const void* key, bool create)
{
    ArrayIndex* found = FindIndexArray(key);
    if (found || !key || !create)
    {
        return found;
    }
    IndexNode* node = new (std::nothrow) IndexNode{ fIndexArrays, ArrayIndex(fAllocator), key };
    if (!node)
    {
        return nullptr;
    }
    fIndexArrays = node;
    return &node->array;
}

} // namespace Kel
