// A doubly linked list of borrowed pointers: the mixer's list of loaded
// sound data and the decoder's list of live samples. The list never owns
// what its nodes point to.
#ifndef KEL_AUDIO_MIXER_LINKED_LIST_H
#define KEL_AUDIO_MIXER_LINKED_LIST_H

#include <cstddef>

struct LinkedListNode
{
    LinkedListNode* next;
    LinkedListNode* previous;
    void* data;
};

struct LinkedList
{
    size_t count;
    LinkedListNode* head;
    LinkedListNode* tail;
};

LinkedList* LinkedList_Create();
void LinkedList_Free(LinkedList* list); // frees the nodes only
void LinkedList_Clear(LinkedList* list);
bool LinkedList_PushFront(LinkedList* list, void* data);
bool LinkedList_PushBack(LinkedList* list, void* data);
void* LinkedList_PopFront(LinkedList* list);
void* LinkedList_PopBack(LinkedList* list);
void* LinkedList_Front(const LinkedList* list);
void* LinkedList_Back(const LinkedList* list);
size_t LinkedList_Size(const LinkedList* list);
void* LinkedListNode_GetData(const LinkedListNode* node);
// The first node at or after start (the head when start is null) holding data.
LinkedListNode* LinkedList_Find(const LinkedList* list, const void* data, LinkedListNode* start);
void LinkedList_Remove(LinkedList* list, LinkedListNode* node);

#endif
