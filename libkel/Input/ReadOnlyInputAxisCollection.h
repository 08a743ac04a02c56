// Kel::ReadOnlyInputAxisCollection: a view of one axis collection (or of
// none: every query then answers 0 or null).
#ifndef KEL_INPUT_READONLYINPUTAXISCOLLECTION_H
#define KEL_INPUT_READONLYINPUTAXISCOLLECTION_H

#include "Input/InputAxisCollection.h"

namespace Kel {

// Forwards each query to the axis collection it was given, without owning it, so that collection
// must outlive the view.
class ReadOnlyInputAxisCollection
{
public:
    explicit ReadOnlyInputAxisCollection(const InputAxisCollection* collection) : fCollection(collection) {}

    // An empty view reports a count of 0, so a loop from 0 to GetCount never reaches the null
    // branch of GetByIndex.
    int GetCount() const { return fCollection ? fCollection->GetCount() : 0; }
    PlatformInputAxis* GetByIndex(int index) const { return fCollection ? fCollection->GetByIndex(index) : nullptr; }
    PlatformInputAxis* GetByDescriptor(const InputAxisDescriptor& d) const
    {
        return fCollection ? fCollection->GetByDescriptor(d) : nullptr;
    }
    PlatformInputAxis* GetByDescriptorName(const char* name) const
    {
        return fCollection ? fCollection->GetByDescriptorName(name) : nullptr;
    }
    PlatformInputAxis* GetByAxisNumber(int number) const
    {
        return fCollection ? fCollection->GetByAxisNumber(number) : nullptr;
    }
    // With no collection the answer is false for any axis, null included; otherwise it is the
    // collection's own answer.
    bool Contains(const PlatformInputAxis* axis) const { return fCollection && fCollection->Contains(axis); }

private:
    // A pointer to const means the view cannot change the collection, though the axes it hands out
    // are not const.
    const InputAxisCollection* fCollection;
};

} // namespace Kel

#endif // KEL_INPUT_READONLYINPUTAXISCOLLECTION_H
