// Kel::KitResponder: what receives input, the counterpart of a responder's
// touch and press handlers. Touches come in sets of the touches whose
// phase changed together.
#ifndef KEL_PLATFORM_IOS_KIT_KITRESPONDER_H
#define KEL_PLATFORM_IOS_KIT_KITRESPONDER_H

#include <string>
#include <vector>

namespace Kel {

struct KitMouse;
struct KitPress;
struct KitTouch;

class KitResponder
{
public:
    using TouchSet = std::vector<KitTouch*>;
    using PressSet = std::vector<const KitPress*>;

    virtual void TouchesBegan(const TouchSet&) {}
    virtual void TouchesMoved(const TouchSet&) {}
    virtual void TouchesEnded(const TouchSet&) {}
    virtual void TouchesCancelled(const TouchSet&) {}
    // The mouse moved, a button went down or up, or the wheel turned (see
    // KitMouse). A left button's touches come besides, after it.
    virtual void MouseChanged(const KitMouse&) {}
    virtual void PressesBegan(const PressSet&) {}
    virtual void PressesEnded(const PressSet&) {}
    // Text an input method committed without a key, and the text it is
    // composing (empty when the composition ends); UTF-8.
    virtual void InsertText(const std::string&) {}
    virtual void SetMarkedText(const std::string&) {}

    // Multitouch off: only the first touch down reaches the view until it
    // lifts.
    virtual bool IsMultipleTouchEnabled() const { return false; }
    // Whether a finger landing at (x, y), points of the view, while the
    // fingers of down are down reaches the responder: with multitouch on,
    // or where a part of it with its own touches takes it.
    virtual bool TakesAnotherTouchAt(float x, float y, const TouchSet& down) const
    {
        (void)x;
        (void)y;
        (void)down;
        return IsMultipleTouchEnabled();
    }

protected:
    ~KitResponder() = default;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITRESPONDER_H
