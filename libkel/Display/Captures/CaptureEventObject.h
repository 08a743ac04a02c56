// Kel::CaptureEventObject: an invisible 10 x 10 marker in the display tree
// that, each time it is drawn, asks the renderer to copy the screen area
// under it into its capture texture. It holds the texture weakly: once the
// texture is released the marker stays in the tree doing nothing.
#ifndef KEL_DISPLAY_CAPTURES_CAPTUREEVENTOBJECT_H
#define KEL_DISPLAY_CAPTURES_CAPTUREEVENTOBJECT_H

#include "Core/SharedPtr.h"
#include "Display/Paths/RectObject.h"

namespace Kel
{

class TextureResource;

class CaptureEventObject : public RectObject
{
public:
    typedef RectObject Super;

    // Over a 10 x 10 rectangle path.
    CaptureEventObject(Kel_Allocator* allocator, const WeakPtr<TextureResource>& capture);
    ~CaptureEventObject() override;

    void Draw(Renderer& renderer) override;
    bool CanCull() const override { return false; }

private:
    WeakPtr<TextureResource> fCapture;
};

} // namespace Kel

#endif
