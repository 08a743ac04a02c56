/*
 * Keeps head, tail and count in step on every insert and removal, so Size takes constant time and
 * either end can be pushed or popped. Nodes come from non-throwing new, so a failed push returns
 * false instead of throwing. Every function accepts a null list and returns false, null or zero
 * for it. Data pointers are compared by identity and never dereferenced.
 */
#include "LinkedList.h"

#include <new>

LinkedList* LinkedList_Create()
{
    return new (std::nothrow) LinkedList{0, nullptr, nullptr};
}

void LinkedList_Clear(LinkedList* list)
{
    if (!list)
    {
        return;
    }
    for (LinkedListNode* n = list->head; n;)
    {
        LinkedListNode* next = n->next;
        delete n;
        n = next;
    }
    // Reset after the walk so the list can be used again; the data pointers are left to their
    // owners.
    list->head = list->tail = nullptr;
    list->count = 0;
}

void LinkedList_Free(LinkedList* list)
{
    LinkedList_Clear(list);
    delete list;
}

bool LinkedList_PushFront(LinkedList* list, void* data)
{
    // A null list and a failed allocation both end in the same false return.
    LinkedListNode* node = list ? new (std::nothrow) LinkedListNode{list->head, nullptr, data} : nullptr;
    if (!node)
    {
        return false;
    }
    if (list->head)
    {
        list->head->previous = node;
    }
    else
    {
        list->tail = node;
    }
    list->head = node;
    ++list->count;
    return true;
}

bool LinkedList_PushBack(LinkedList* list, void* data)
{
    LinkedListNode* node = list ? new (std::nothrow) LinkedListNode{nullptr, list->tail, data} : nullptr;
    if (!node)
    {
        return false;
    }
    if (list->tail)
    {
        list->tail->next = node;
    }
    else
    {
        list->head = node;
    }
    list->tail = node;
    ++list->count;
    return true;
}

void LinkedList_Remove(LinkedList* list, LinkedListNode* node)
{
    if (!list || !node)
    {
        return;
    }
    (node->previous ? node->previous->next : list->head) = node->next;
    (node->next ? node->next->previous : list->tail) = node->previous;
    --list->count;
    delete node;
}

void* LinkedList_PopFront(LinkedList* list)
{
    if (!list || !list->head)
    {
        return nullptr;
    }
    void* data = list->head->data;
    LinkedList_Remove(list, list->head);
    return data;
}

void* LinkedList_PopBack(LinkedList* list)
{
    if (!list || !list->tail)
    {
        return nullptr;
    }
    void* data = list->tail->data;
    LinkedList_Remove(list, list->tail);
    return data;
}

void* LinkedList_Front(const LinkedList* list)
{
    return list && list->head ? list->head->data : nullptr;
}

void* LinkedList_Back(const LinkedList* list)
{
    return list && list->tail ? list->tail->data : nullptr;
}

size_t LinkedList_Size(const LinkedList* list)
{
    return list ? list->count : 0;
}

void* LinkedListNode_GetData(const LinkedListNode* node)
{
    return node ? node->data : nullptr;
}

LinkedListNode* LinkedList_Find(const LinkedList* list, const void* data, LinkedListNode* start)
{
    if (!list)
    {
        return nullptr;
    }
    // The search starts at start itself, so passing a found node back returns that same node; pass
    // its next to continue past it.
    for (LinkedListNode* n = start ? start : list->head; n; n = n->next)
    {
        if (n->data == data)
        {
            return n;
        }
    }
    return nullptr;
}
