/*
 * Holds a screen's content and its button action, and tells the dialog showing the screen, if any,
 * when new content arrives.
 */
#include "platform/gamecenter/GameCenterScreen.h"

#include "platform/gamecenter/GameCenterDialog.h"

namespace Kel {

GameCenterScreen::GameCenterScreen(Kind kind, Content content)
:   GameServiceViewController(kind),
    fContent(std::move(content)),
    fAction(),
    fListedMatches(),
    fDialog(nullptr)
{
}

void GameCenterScreen::SetContent(Content content)
{
    fContent = std::move(content);
    if (fDialog)
    {
        // The dialog redraws from GetContent, so the content is stored before it is told.
        fDialog->ContentChanged();
    }
}

void GameCenterScreen::Pressed(int button)
{
    if (fAction)
    {
        // A copy: the action may replace itself.
        std::function<void(int)> action = fAction;
        action(button);
    }
}

} // namespace Kel
