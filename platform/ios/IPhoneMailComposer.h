// Kel::IPhoneMailComposer: the "mail" popup, handed to the desktop's mail
// composer through xdg-email. The program is started directly
// (posix_spawnp, never through a shell) with one argument vector:
// "--utf8", an "--attach" and path pair per attachment, then one mailto:
// URI that carries the recipients, subject and body percent-encoded, so no
// text of the game is ever read as an option or a command. Off screen no
// composer starts: the popup is not available, and showing it only logs
// its recipients.
#ifndef KEL_PLATFORM_IOS_IPHONEMAILCOMPOSER_H
#define KEL_PLATFORM_IOS_IPHONEMAILCOMPOSER_H

#include <string>
#include <vector>

struct lua_State;

namespace Kel {

class IPhoneMailComposer
{
public:
    // Whether xdg-email is on the PATH (in a window).
    static bool IsAvailable();

    // The mailto: URI of the popup's options table at index (0: none):
    // "to", "cc", "bcc" (a string or an array of strings), "subject" and
    // "body" (strings).
    static std::string MailtoUri(lua_State* L, int optionsIndex);
    // The paths of its "attachment" (one path table or an array of them)
    // that resolve.
    static std::vector<std::string> Attachments(lua_State* L, int optionsIndex);

    // Starts the composer; false when it could not be started.
    static bool Compose(lua_State* L, int optionsIndex);

    // Every byte but the unreserved ones (and '@' when keepAt) as %XX.
    static std::string PercentEncode(const std::string& text, bool keepAt);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEMAILCOMPOSER_H
