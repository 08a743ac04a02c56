// Kel::InputAxisCollection: an ordered set of axes it does not own (the
// device owns them). Searches return the first match from index 0;
// removals by descriptor remove every match. Null is never held.
#ifndef KEL_INPUT_INPUTAXISCOLLECTION_H
#define KEL_INPUT_INPUTAXISCOLLECTION_H

#include <vector>

struct Kel_Allocator;

namespace Kel {

class InputAxisDescriptor;
class PlatformInputAxis;

class InputAxisCollection
{
public:
    explicit InputAxisCollection(Kel_Allocator* allocator);
    InputAxisCollection(const InputAxisCollection& other);
    virtual ~InputAxisCollection() = default;
    InputAxisCollection& operator=(const InputAxisCollection& other);

    int GetCount() const { return (int)fAxes.size(); }
    PlatformInputAxis* GetByIndex(int index) const;
    PlatformInputAxis* GetByDescriptor(const InputAxisDescriptor& descriptor) const;
    PlatformInputAxis* GetByDescriptorName(const char* name) const;
    PlatformInputAxis* GetByAxisNumber(int number) const;
    bool Contains(const PlatformInputAxis* axis) const;

    void Add(PlatformInputAxis* axis);
    void AddFrom(const InputAxisCollection& other);
    bool Remove(const PlatformInputAxis* axis);
    bool RemoveAt(int index);
    bool RemoveByDescriptor(const InputAxisDescriptor& descriptor);
    bool RemoveByDescriptorName(const char* name);
    bool RemoveByAxisNumber(int number);
    void Clear() { fAxes.clear(); }

private:
    template <typename Match>
    bool RemoveWhere(Match match);

    Kel_Allocator* fAllocator;
    std::vector<PlatformInputAxis*> fAxes;
};

} // namespace Kel

#endif // KEL_INPUT_INPUTAXISCOLLECTION_H
