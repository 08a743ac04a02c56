// Kel::KitAlertView: an alert drawn by the kit: the screen dimmed, and in
// its middle a box with the title (bold), the message and one button per
// label stacked below them. A modal layer for KitPresenter.
//
// The box is one picture made when the alert is attached; a message too
// long for the screen is cut to the lines that fit, so the buttons always
// show.
#ifndef KEL_PLATFORM_IOS_KIT_KITALERTVIEW_H
#define KEL_PLATFORM_IOS_KIT_KITALERTVIEW_H

#include "platform/ios/kit/KitModalLayer.h"

#include <string>
#include <vector>

namespace Kel {

class KitOverlay;

class KitAlertView : public KitModalLayer
{
public:
    static constexpr float kWidth = 270.f;
    static constexpr float kButtonHeight = 44.f;

    KitAlertView(const char* title, const char* message, const std::vector<std::string>& buttons);

    void Attach(KitGLView& view) override;
    void Detach(KitGLView& view) override;
    int ButtonCount() const override { return (int)fButtons.size(); }
    int ButtonAt(float x, float y) const override;

    const std::string& Title() const { return fTitle; }
    const std::string& Message() const { return fMessage; }
    const std::vector<std::string>& Buttons() const { return fButtons; }

    // The box in points of the view (valid once attached).
    float BoxX() const { return fBoxX; }
    float BoxY() const { return fBoxY; }
    float BoxHeight() const { return fBoxHeight; }

private:
    std::string fTitle;
    std::string fMessage;
    std::vector<std::string> fButtons;
    KitOverlay* fDim;
    float fBoxX;
    float fBoxY;
    float fBoxWidth;
    float fBoxHeight;
    float fTextHeight; // from the box's top to the first button
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITALERTVIEW_H
