// Kel::GameCenterDialog: the modal layer that shows a GameCenterScreen over
// the game: the screen dimmed, and in its middle a panel with a title bar
// ("Done" on its right is button 0), the subtitle, the rows, and the
// screen's actions stacked at the bottom (buttons 1, 2 ...). Escape presses
// "Done". The panel is drawn from the screen's content whenever it changes.
#ifndef KEL_PLATFORM_GAMECENTER_GAMECENTERDIALOG_H
#define KEL_PLATFORM_GAMECENTER_GAMECENTERDIALOG_H

#include "platform/ios/kit/KitModalLayer.h"

#include <cstdint>
#include <memory>

namespace Kel {

class GameCenterScreen;
class KitOverlay;

class GameCenterDialog : public KitModalLayer
{
public:
    static constexpr float kMaxWidth = 300.f;
    static constexpr float kMaxHeight = 440.f;
    static constexpr float kMargin = 20.f;
    static constexpr float kBarHeight = 44.f;
    static constexpr float kDoneWidth = 80.f;
    static constexpr float kRowHeight = 22.f;
    static constexpr float kActionHeight = 44.f;

    // The panel's colours.
    static const uint8_t kPanelColour[3];
    static const uint8_t kBarColour[3];

    explicit GameCenterDialog(std::shared_ptr<GameCenterScreen> screen);
    ~GameCenterDialog() override;

    void Attach(KitGLView& view) override;
    void Detach(KitGLView& view) override;
    int ButtonCount() const override;
    int ButtonAt(float x, float y) const override;
    int EscapeButton() const override { return 0; }

    void ContentChanged();

    // The panel in points of the view (valid once attached).
    float PanelX() const { return fX; }
    float PanelY() const { return fY; }
    float PanelWidth() const { return fWidth; }
    float PanelHeight() const { return fHeight; }

private:
    bool Draw(uint8_t* rgba, int width, int height, int stride) const;

    std::shared_ptr<GameCenterScreen> fScreen;
    KitOverlay* fDim;
    KitOverlay* fPanel;
    float fX;
    float fY;
    float fWidth;
    float fHeight;
};

} // namespace Kel

#endif // KEL_PLATFORM_GAMECENTER_GAMECENTERDIALOG_H
