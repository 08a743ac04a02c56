/*
 * Lays out and renders a modal alert once, when it is attached. Attach measures the title and
 * message in pixels at the view's content scale and sizes a box in points, centred in the view. It
 * paints the text, separator rows and button labels into one RGBA picture and hangs that picture
 * on a full-screen dimming overlay. ButtonAt later uses the stored box geometry to turn a point
 * into a button index, and a non-null fDim marks the alert as attached until Detach removes it.
 */
#include "platform/ios/kit/KitAlertView.h"

#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitPixelOps.h"
#include "platform/ios/kit/KitTextLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Kel {

namespace {

const float kPadding = 16.f;
const float kTitleSize = 17.f;
const float kMessageSize = 13.f;
const float kGap = 4.f;

// Paints color wherever coverage is set, so coverage must hold only the string just drawn; it is
// zeroed before each new string.
void Blend(std::vector<uint8_t>& rgba, const std::vector<uint8_t>& coverage, const uint8_t color[3])
{
    KitPixelOps::PaintThroughCoverage(rgba.data(), coverage.data(), coverage.size(), color);
}

} // namespace

KitAlertView::KitAlertView(const char* title, const char* message, const std::vector<std::string>& buttons)
:   fTitle(title ? title : ""),
    fMessage(message ? message : ""),
    fButtons(buttons),
    fDim(nullptr),
    fBoxX(0.f),
    fBoxY(0.f),
    fBoxWidth(0.f),
    fBoxHeight(0.f),
    fTextHeight(0.f)
{
}

void KitAlertView::Attach(KitGLView& view)
{
    const float viewW = view.BoundsWidth(), viewH = view.BoundsHeight();
    // Text is measured and drawn in pixels (points times scale) and heights come back in points;
    // the floor of 1 keeps a zero or negative scale from collapsing the picture.
    const float scale = std::max(1.f, view.GetContentScaleFactor());
    std::shared_ptr<KitFont> titleFont = KitFont::BoldSystemFontOfSize(kTitleSize * scale);
    std::shared_ptr<KitFont> messageFont = KitFont::SystemFontOfSize(kMessageSize * scale);
    std::shared_ptr<KitFont> buttonFont = KitFont::SystemFontOfSize(kTitleSize * scale);

    // E.g. a 320-point-wide view gives min(270, 288) = 270 points of box and 238 of text; a
    // 200-point view gives a 168-point box.
    const float width = std::min(kWidth, std::max(1.f, viewW - 2.f * kPadding));
    const float textWidth = std::max(1.f, width - 2.f * kPadding);
    // The buttons are never squeezed: a 480-point-tall view with two buttons leaves 480 - 32 - 88
    // - 32 = 328 points for the text, and the message gets what the title and the gap leave of it.
    const float buttonsHeight = kButtonHeight * (float)fButtons.size();
    // What is left of the screen for the text once the buttons have room.
    const float room = std::max(0.f, viewH - 2.f * kPadding - buttonsHeight - 2.f * kPadding);
    const KitTextLayout::Size titleSize = fTitle.empty() ? KitTextLayout::Size{ 0.f, 0.f }
        : KitTextLayout::SizeWithFont(fTitle.c_str(), *titleFont, { textWidth * scale, room * scale });
    const float titleH = titleSize.height / scale;
    const float messageRoom = std::max(0.f, room - titleH - kGap);
    const KitTextLayout::Size messageSize = fMessage.empty() ? KitTextLayout::Size{ 0.f, 0.f }
        : KitTextLayout::SizeWithFont(fMessage.c_str(), *messageFont, { textWidth * scale, messageRoom * scale });
    const float messageH = messageSize.height / scale;
    // The gap counts only when both title and message have height, so an alert with one of them
    // has just the padding above and below it.
    fTextHeight = kPadding + titleH + (titleH > 0.f && messageH > 0.f ? kGap : 0.f) + messageH + kPadding;
    fBoxHeight = fTextHeight + buttonsHeight;
    fBoxWidth = width;
    fBoxX = std::floor((viewW - width) * 0.5f);
    fBoxY = std::floor((viewH - fBoxHeight) * 0.5f);

    // The box's picture.
    const uint32_t pw = (uint32_t)std::ceil(width * scale), ph = (uint32_t)std::ceil(fBoxHeight * scale);
    // The size is rounded up so the picture covers the whole box at the scale; every pixel starts
    // opaque with 242 in each colour channel.
    std::vector<uint8_t> rgba((size_t)pw * ph * 4);
    for (size_t i = 0; i < (size_t)pw * ph; ++i)
    {
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 242;
        rgba[i * 4 + 3] = 255;
    }
    std::vector<uint8_t> coverage((size_t)pw * ph);
    const KitTextLayout::Canvas canvas = { coverage.data(), pw, ph, pw };
    const uint8_t black[3] = { 0, 0, 0 };
    const uint8_t blue[3] = { 0, 122, 255 };
    float y = kPadding;
    if (titleH > 0.f)
    {
        KitTextLayout::DrawInRect(fTitle.c_str(), *titleFont, kPadding * scale, y * scale, textWidth * scale,
                                  titleH * scale, KitTextLayout::kCenter, canvas);
        Blend(rgba, coverage, black);
        y += titleH + kGap;
    }
    if (messageH > 0.f)
    {
        std::fill(coverage.begin(), coverage.end(), 0);
        KitTextLayout::DrawInRect(fMessage.c_str(), *messageFont, kPadding * scale, y * scale, textWidth * scale,
                                  messageH * scale, KitTextLayout::kCenter, canvas);
        Blend(rgba, coverage, black);
    }
    for (size_t i = 0; i < fButtons.size(); ++i)
    {
        // The separator is one pixel row at the button's top, clamped to the last row; e.g.
        // fTextHeight 80 at scale 2 gives row 160. Each label is one line tall, centred inside its
        // 44-point row.
        const float top = fTextHeight + kButtonHeight * (float)i;
        // The separator line above the button.
        const uint32_t row = std::min(ph - 1, (uint32_t)(top * scale));
        for (uint32_t x = 0; x < pw; ++x)
        {
            uint8_t* p = &rgba[((size_t)row * pw + x) * 4];
            p[0] = p[1] = p[2] = 200;
        }
        std::fill(coverage.begin(), coverage.end(), 0);
        const float lineH = buttonFont->LineHeight() / scale;
        KitTextLayout::DrawInRect(fButtons[i].c_str(), *buttonFont, kPadding * scale,
                                  (top + (kButtonHeight - lineH) * 0.5f) * scale, textWidth * scale,
                                  lineH * scale, KitTextLayout::kCenter, canvas);
        Blend(rgba, coverage, blue);
    }

    // The dimming overlay covers the view, takes all input and sits at the largest z; the box is
    // its subview, so removing fDim removes both. The view owns the overlay and fDim only keeps
    // its address.
    std::unique_ptr<KitOverlay> dim(new KitOverlay(0.f, 0.f, viewW, viewH));
    dim->SetBackgroundColor(0.f, 0.f, 0.f, 0.4f);
    dim->SetSwallowsInput(true);
    dim->SetZPosition(FLT_MAX);
    std::unique_ptr<KitOverlay> box(new KitOverlay(fBoxX, fBoxY, width, fBoxHeight));
    box->SetImage(KitImage::CreateWithPixels(pw, ph, rgba.data()));
    dim->AddSubview(std::move(box));
    fDim = view.AddOverlay(std::move(dim));
}

void KitAlertView::Detach(KitGLView& view)
{
    if (fDim)
    {
        view.RemoveOverlay(fDim);
        fDim = nullptr;
    }
}

int KitAlertView::ButtonAt(float x, float y) const
{
    if (!fDim || x < fBoxX || x >= fBoxX + fBoxWidth || y < fBoxY + fTextHeight)
    {
        return -1;
    }
    // E.g. a box at y 100 with fTextHeight 80: y 200 gives floor(20 / 44) = 0, the first button; a
    // point below the last button gives an index equal to the count, hence -1.
    const int index = (int)std::floor((y - fBoxY - fTextHeight) / kButtonHeight);
    return index < (int)fButtons.size() ? index : -1;
}

} // namespace Kel
