// One node of the tree of hit objects that a hit test builds for touch
// dispatch. A node owns its children; each child list runs from the topmost
// hit object to the bottommost because children are prepended in drawing
// order. While a node exists its target carries the "held by a hit-test
// result" property, so the tree may point at objects without them being
// collected under it.
#ifndef KEL_DISPLAY_HIT_TEST_RESULT_H
#define KEL_DISPLAY_HIT_TEST_RESULT_H

#include <cstdint>

namespace Kel
{

class DisplayObject;

class HitTestResult
{
public:
    HitTestResult(DisplayObject* target, HitTestResult* parent);
    virtual ~HitTestResult();

    HitTestResult(const HitTestResult&) = delete;
    HitTestResult& operator=(const HitTestResult&) = delete;

    // Takes ownership of child and puts it at the head of the child list.
    void Prepend(HitTestResult* child);

    DisplayObject* GetTarget() const { return fTarget; }
    HitTestResult* GetParent() const { return fParent; }
    HitTestResult* GetFirstChild() const { return fFirstChild; }
    HitTestResult* GetNextSibling() const { return fNextSibling; }
    int32_t GetChildCount() const { return fChildCount; }

private:
    DisplayObject* fTarget;
    HitTestResult* fParent;
    HitTestResult* fFirstChild;
    HitTestResult* fNextSibling;
    int32_t fChildCount;
};

} // namespace Kel

#endif
