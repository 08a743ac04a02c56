// Kel::PlatformFont: a font as the platform hands it to text rendering, to
// native text objects and to the "native.Font" Lua userdata. The platform
// makes them (Kel::MPlatform::CreateFont); whoever gets one deletes it.
#ifndef KEL_PLATFORM_PLATFORMFONT_H
#define KEL_PLATFORM_PLATFORMFONT_H

struct Kel_Allocator;

namespace Kel {

class PlatformFont
{
public:
    virtual ~PlatformFont() {}

    // An independent copy (null when it cannot be made).
    virtual PlatformFont* CloneUsing(Kel_Allocator* allocator) const = 0;
    virtual const char* Name() const = 0;
    virtual void SetSize(float newValue) = 0;
    virtual float Size() const = 0;

    // The host's own font object.
    virtual void* NativeObject() const = 0;
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMFONT_H
