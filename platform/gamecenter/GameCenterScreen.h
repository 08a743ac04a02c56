// Kel::GameCenterScreen: a screen of the local game service (leaderboard,
// achievements, friend request, matchmaker): what it shows (a title, a
// subtitle, rows of two columns or a line when there are none, and action
// buttons below "Done") and what its buttons do. Its content may come
// later, from the service's thread; the dialog that shows it redraws then.
// Main thread only.
#ifndef KEL_PLATFORM_GAMECENTER_GAMECENTERSCREEN_H
#define KEL_PLATFORM_GAMECENTER_GAMECENTERSCREEN_H

#include "plugins/gamecenter/GameServiceViewController.h"

#include <functional>
#include <string>
#include <vector>

namespace Kel {

class GameCenterDialog;

class GameCenterScreen : public GameServiceViewController
{
public:
    struct Row
    {
        std::string left;
        std::string right;
    };
    struct Content
    {
        std::string title;
        std::string subtitle;
        std::vector<Row> rows;
        std::string emptyText; // shown when there are no rows
        std::vector<std::string> actions; // buttons 1, 2 ... ("Done" is 0)
    };

    GameCenterScreen(Kind kind, Content content);

    const Content& GetContent() const { return fContent; }
    void SetContent(Content content);

    // What button n does (0: "Done").
    void SetButtonAction(std::function<void(int button)> action) { fAction = std::move(action); }
    void Pressed(int button);

    // The matches the matchmaker lists, one action each after "New Match".
    std::vector<GameServiceMatch>& ListedMatches() { return fListedMatches; }

    // The dialog showing the screen, while it shows.
    void SetDialog(GameCenterDialog* dialog) { fDialog = dialog; }
    GameCenterDialog* Dialog() const { return fDialog; }

private:
    Content fContent;
    std::function<void(int)> fAction;
    std::vector<GameServiceMatch> fListedMatches;
    GameCenterDialog* fDialog;
};

} // namespace Kel

#endif // KEL_PLATFORM_GAMECENTER_GAMECENTERSCREEN_H
