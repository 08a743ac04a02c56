// Kel::TextureResourceCapture: a texture filled by copying areas of the
// screen (graphics.newTexture type "capture"). Capture objects in the tree
// hold it weakly through the self pointer and copy the screen under them
// into it each time they are drawn.
#ifndef KEL_DISPLAY_TEXTURES_TEXTURERESOURCECAPTURE_H
#define KEL_DISPLAY_TEXTURES_TEXTURERESOURCECAPTURE_H

#include "Core/Real.h"
#include "Core/SharedPtr.h"
#include "Display/Textures/TextureResource.h"

namespace Kel {

class FrameBufferObject;

class TextureResourceCapture : public TextureResource
{
public:
    typedef TextureResource Super;

    static void SetAdapter(const MLuaUserdataAdapter* adapter);

    // An RGB texture of the pixel size; with blit a frame buffer over it
    // for renderers that copy by blitting.
    static TextureResourceCapture* Create(TextureFactory& factory, Real width, Real height,
                                          int pixelWidth, int pixelHeight, bool blit);

public:
    TextureResourceCapture(TextureFactory& factory, Texture* texture, Real width, Real height,
                           int pixelWidth, int pixelHeight, bool blit);
    ~TextureResourceCapture() override;

public:
    const MLuaUserdataAdapter* GetObjectAdapter() const override;

    FrameBufferObject* GetFrameBufferObject() const { return fFrameBuffer; }
    int GetPixelWidth() const { return fPixelWidth; }
    int GetPixelHeight() const { return fPixelHeight; }
    Real GetContentWidth() const { return fWidth; }
    Real GetContentHeight() const { return fHeight; }

    const WeakPtr<TextureResource>& GetSelf() const { return fSelf; }
    void SetSelf(const WeakPtr<TextureResource>& self) { fSelf = self; }

private:
    FrameBufferObject* fFrameBuffer;
    int fPixelWidth;
    int fPixelHeight;
    Real fWidth;
    Real fHeight;
    WeakPtr<TextureResource> fSelf;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_TEXTURERESOURCECAPTURE_H
