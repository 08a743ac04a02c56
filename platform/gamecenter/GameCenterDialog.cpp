/*
 * Builds and draws the modal panel for a GameCenterScreen. Attach sizes the panel from the view's
 * bounds, centres it inside a full-view dimming overlay, and registers the dialog with the screen;
 * Detach reverses this. The panel's content drawer calls Draw, which paints the screen's content
 * into an offscreen RGBA Picture and then copies it out. ButtonAt maps points to buttons using the
 * same geometry that Draw uses. ContentChanged only marks the panel for redrawing.
 */
#include "platform/gamecenter/GameCenterDialog.h"

#include "platform/gamecenter/GameCenterScreen.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitPixelOps.h"
#include "platform/ios/kit/KitTextLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace Kel {

const uint8_t GameCenterDialog::kPanelColour[3] = { 247, 247, 247 };
const uint8_t GameCenterDialog::kBarColour[3] = { 232, 232, 237 };

namespace {

const float kPadding = 12.f;
const float kTitleSize = 17.f;
const float kRowSize = 15.f;
const float kSubtitleSize = 13.f;
const float kSubtitleHeight = 22.f;

const uint8_t kBlack[3] = { 0, 0, 0 };
const uint8_t kGrey[3] = { 110, 110, 115 };
const uint8_t kBlue[3] = { 0, 122, 255 };
const uint8_t kSeparator[3] = { 200, 200, 204 };

// A panel picture in pixels with text painted through a coverage canvas.
class Picture
{
public:
    // fRGBA starts at 255 in every byte, so the picture begins opaque white; fCoverage is a
    // one-byte-per-pixel mask that each Text call reuses.
    Picture(uint32_t width, uint32_t height, float scale)
    :   fWidth(width), fHeight(height), fScale(scale),
        fRGBA((size_t)width * height * 4, 255), fCoverage((size_t)width * height)
    {
    }

    // Fills the band of rows [top, bottom) (points) with a colour.
    void Fill(float top, float bottom, const uint8_t colour[3])
    {
        // Rows are rounded from points and clamped to [0, height]; for example, at scale 2 a top
        // of 44 points becomes row 88.
        const uint32_t y0 = Row(top), y1 = Row(bottom);
        for (uint32_t y = y0; y < y1; ++y)
        {
            for (uint32_t x = 0; x < fWidth; ++x)
            {
                memcpy(&fRGBA[((size_t)y * fWidth + x) * 4], colour, 3);
            }
        }
    }
    // The band is 1/scale points tall, which is exactly one pixel.
    void Line(float y, const uint8_t colour[3]) { Fill(y, y + 1.f / fScale, colour); }

    // One line of text in the rectangle (points), cut to its width.
    void Text(const std::string& text, const KitFont& font, float x, float y, float width, float height,
              KitTextLayout::Alignment alignment, const uint8_t colour[3])
    {
        if (text.empty() || width <= 0.f)
        {
            return;
        }
        // The mask is cleared before each text so that earlier text is not painted again in the
        // new colour.
        std::fill(fCoverage.begin(), fCoverage.end(), 0);
        // The canvas is in pixels with a stride of fWidth, so the rectangle is scaled from points
        // before drawing.
        const KitTextLayout::Canvas canvas = { fCoverage.data(), fWidth, fHeight, fWidth };
        KitTextLayout::DrawInRect(text.c_str(), font, x * fScale, y * fScale, width * fScale, height * fScale,
                                  alignment, canvas);
        KitPixelOps::PaintThroughCoverage(fRGBA.data(), fCoverage.data(), fCoverage.size(), colour);
    }

    void CopyTo(uint8_t* out, int stride) const
    {
        // The copy goes row by row because the destination stride can be wider than width * 4.
        for (uint32_t y = 0; y < fHeight; ++y)
        {
            memcpy(out + (size_t)y * (size_t)stride, &fRGBA[(size_t)y * fWidth * 4], (size_t)fWidth * 4);
        }
    }

private:
    uint32_t Row(float points) const
    {
        return (uint32_t)std::min<float>((float)fHeight, std::max(0.f, std::round(points * fScale)));
    }

    uint32_t fWidth;
    uint32_t fHeight;
    float fScale;
    std::vector<uint8_t> fRGBA;
    std::vector<uint8_t> fCoverage;
};

} // anonymous namespace

GameCenterDialog::GameCenterDialog(std::shared_ptr<GameCenterScreen> screen)
:   fScreen(std::move(screen)),
    fDim(nullptr),
    fPanel(nullptr),
    fX(0.f),
    fY(0.f),
    fWidth(0.f),
    fHeight(0.f)
{
}

GameCenterDialog::~GameCenterDialog()
{
    // The screen's pointer is cleared only while it still names this dialog, so a newer dialog
    // registered on the same screen is left alone.
    if (fScreen && this == fScreen->Dialog())
    {
        fScreen->SetDialog(nullptr);
    }
}

void GameCenterDialog::Attach(KitGLView& view)
{
    const float viewW = view.BoundsWidth(), viewH = view.BoundsHeight();
    // For example, a view 320 points wide gives min(300, 320 - 40) = 280 and fX = floor(40 / 2) =
    // 20. The floor of 1 keeps tiny views from producing an empty panel.
    fWidth = std::max(1.f, std::min(kMaxWidth, viewW - 2.f * kMargin));
    fHeight = std::max(1.f, std::min(kMaxHeight, viewH - 2.f * kMargin));
    fX = std::floor((viewW - fWidth) * 0.5f);
    fY = std::floor((viewH - fHeight) * 0.5f);

    // The dim covers the whole view, swallows input and sits at the highest z position, which
    // makes the dialog modal.
    std::unique_ptr<KitOverlay> dim(new KitOverlay(0.f, 0.f, viewW, viewH));
    dim->SetBackgroundColor(0.f, 0.f, 0.f, 0.4f);
    dim->SetSwallowsInput(true);
    dim->SetZPosition(FLT_MAX);
    std::unique_ptr<KitOverlay> panel(new KitOverlay(fX, fY, fWidth, fHeight));
    panel->SetContentDrawer([this](uint8_t* rgba, int width, int height, int stride) {
        return Draw(rgba, width, height, stride);
    });
    // Both overlays are handed over as unique_ptrs; the raw pointers that come back are kept for
    // redrawing and removal.
    fPanel = dim->AddSubview(std::move(panel));
    fDim = view.AddOverlay(std::move(dim));
    fScreen->SetDialog(this);
}

void GameCenterDialog::Detach(KitGLView& view)
{
    // fDim and fPanel are nulled here, so ContentChanged and ButtonAt treat the dialog as detached
    // afterwards.
    fScreen->SetDialog(nullptr);
    if (fDim)
    {
        view.RemoveOverlay(fDim);
        fDim = nullptr;
        fPanel = nullptr;
    }
}

void GameCenterDialog::ContentChanged()
{
    if (fPanel)
    {
        fPanel->SetNeedsDisplay();
    }
}

int GameCenterDialog::ButtonCount() const
{
    // This is "Done" plus one button for each action.
    return 1 + (int)fScreen->GetContent().actions.size();
}

int GameCenterDialog::ButtonAt(float x, float y) const
{
    // Points outside the panel, or any point while the dialog is detached, hit no button.
    if (!fDim || x < fX || x >= fX + fWidth || y < fY || y >= fY + fHeight)
    {
        return -1;
    }
    if (y < fY + kBarHeight)
    {
        // Within the bar, only the rightmost kDoneWidth strip counts as "Done".
        return x >= fX + fWidth - kDoneWidth ? 0 : -1;
    }
    const int actions = (int)fScreen->GetContent().actions.size();
    // For example, with a height of 440 and 2 actions, top = fY + 352; a y of fY + 400 gives
    // floor(48 / 44) = 1, which is button 2. With no actions, top equals the bottom edge, so the
    // result is -1.
    const float top = fY + fHeight - kActionHeight * (float)actions;
    if (y < top)
    {
        return -1;
    }
    return 1 + std::min(actions - 1, (int)std::floor((y - top) / kActionHeight));
}

bool GameCenterDialog::Draw(uint8_t* rgba, int width, int height, int stride) const
{
    if (width <= 0 || height <= 0 || fHeight <= 0.f)
    {
        return false;
    }
    // The scale is pixels per point taken from the height; for example, 880 pixels for 440 points
    // gives 2, and the fonts are sized in pixels.
    const float scale = (float)height / fHeight;
    const GameCenterScreen::Content& content = fScreen->GetContent();
    std::shared_ptr<KitFont> bold = KitFont::BoldSystemFontOfSize(kTitleSize * scale);
    std::shared_ptr<KitFont> regular = KitFont::SystemFontOfSize(kTitleSize * scale);
    std::shared_ptr<KitFont> rowFont = KitFont::SystemFontOfSize(kRowSize * scale);
    std::shared_ptr<KitFont> small = KitFont::SystemFontOfSize(kSubtitleSize * scale);

    Picture picture((uint32_t)width, (uint32_t)height, scale);
    picture.Fill(0.f, fHeight, kPanelColour);
    picture.Fill(0.f, kBarHeight, kBarColour);
    picture.Line(kBarHeight - 1.f / scale, kSeparator);
    // Line heights are turned back into points; the title sits centred between two kDoneWidth
    // margins.
    const float titleLine = bold->LineHeight() / scale;
    picture.Text(content.title, *bold, kDoneWidth, (kBarHeight - titleLine) * 0.5f, fWidth - 2.f * kDoneWidth,
                 titleLine, KitTextLayout::kCenter, kBlack);
    picture.Text("Done", *regular, fWidth - kDoneWidth, (kBarHeight - titleLine) * 0.5f, kDoneWidth - kPadding,
                 titleLine, KitTextLayout::kRight, kBlue);

    float y = kBarHeight;
    if (!content.subtitle.empty())
    {
        const float line = small->LineHeight() / scale;
        picture.Text(content.subtitle, *small, kPadding, y + (kSubtitleHeight - line) * 0.5f,
                     fWidth - 2.f * kPadding, line, KitTextLayout::kCenter, kGrey);
        y += kSubtitleHeight;
    }
    y += 4.f;
    const float actionsTop = fHeight - kActionHeight * (float)content.actions.size();
    const float rowLine = rowFont->LineHeight() / scale;
    // When there are no rows, emptyText takes the first row's slot, and the actions are still
    // drawn.
    if (content.rows.empty())
    {
        picture.Text(content.emptyText, *rowFont, kPadding, y + (kRowHeight - rowLine) * 0.5f,
                     fWidth - 2.f * kPadding, rowLine, KitTextLayout::kCenter, kGrey);
    }
    // The rows that fit above the actions.
    for (const GameCenterScreen::Row& row : content.rows)
    {
        // Rows that would overlap the actions are dropped; nothing scrolls.
        if (y + kRowHeight > actionsTop)
        {
            break;
        }
        const float top = y + (kRowHeight - rowLine) * 0.5f;
        const float half = (fWidth - 2.f * kPadding) * 0.5f;
        // The left text gets the full inner width when the right text is empty, and 70% otherwise;
        // the right column takes the last 30%. For example, a width of 280 gives half 128, so the
        // left is 179.2 wide and the right starts at 191.2 and is 76.8 wide.
        picture.Text(row.left, *rowFont, kPadding, top, row.right.empty() ? 2.f * half : half + half * 0.4f,
                     rowLine, KitTextLayout::kLeft, kBlack);
        picture.Text(row.right, *rowFont, kPadding + half * 1.4f, top, half * 0.6f, rowLine, KitTextLayout::kRight,
                     kGrey);
        y += kRowHeight;
    }
    for (size_t i = 0; i < content.actions.size(); ++i)
    {
        const float top = actionsTop + kActionHeight * (float)i;
        // A separator is drawn above each action.
        picture.Line(top, kSeparator);
        const float line = regular->LineHeight() / scale;
        picture.Text(content.actions[i], *regular, kPadding, top + (kActionHeight - line) * 0.5f,
                     fWidth - 2.f * kPadding, line, KitTextLayout::kCenter, kBlue);
    }
    picture.CopyTo(rgba, stride);
    return true;
}

} // namespace Kel
