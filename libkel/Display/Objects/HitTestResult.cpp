#include "Display/Objects/HitTestResult.h"

#include "Display/Objects/DisplayObject.h"

namespace Kel
{

HitTestResult::HitTestResult(DisplayObject* target, HitTestResult* parent)
:   fTarget(target),
    fParent(parent),
    fFirstChild(nullptr),
    fNextSibling(nullptr),
    fChildCount(0)
{
    if (fTarget)
    {
        fTarget->SetProperty(DisplayObject::kIsHitTestResult, true);
    }
}

HitTestResult::~HitTestResult()
{
    // Siblings are walked here rather than through each child's destructor,
    // so the recursion is only as deep as the display tree.
    HitTestResult* child = fFirstChild;
    while (child)
    {
        HitTestResult* next = child->fNextSibling;
        delete child;
        child = next;
    }
    if (fTarget)
    {
        fTarget->SetProperty(DisplayObject::kIsHitTestResult, false);
    }
}

void HitTestResult::Prepend(HitTestResult* child)
{
    child->fNextSibling = fFirstChild;
    fFirstChild = child;
    ++fChildCount;
}

} // namespace Kel
