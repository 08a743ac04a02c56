/*
 * Bridges the Lua facebook library to the installed social client (MSocialClient): login and
 * logout, the current access token, Graph requests, share and game-request dialogs, and app
 * events. Each FBConnect is owned by a shared_ptr, which New makes. Every completion that calls
 * back into the connection captures only a weak_ptr, so answers that arrive after the connection
 * is released are dropped. Outcomes reach Lua through Dispatch, which pushes an FBConnectEvent and
 * hands it to the single listener reference the connection keeps. Work that must wait goes through
 * the client's Post queue, such as the init event, app events and the photo share dialog.
 */
#include "FBConnect.h"

#include "PluginInterface/ZolvinValueJSON.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>

namespace Zolvin {

// The message is appended after a tag by LogError, so it starts with a colon.
const char FBConnect::kLostAccessTokenError[] =
    ": lost the access token. This could be the result of another thread completing facebook.logout() before "
    "this callback was invoked.";
const char FBConnect::kAppIdSite[] = "https://developers.facebook.com/apps/";
const char FBConnect::kIntegrationGuide[] = "https://developers.facebook.com/docs/ios/getting-started/";
const char FBConnect::kInvalidParameters[] =
    "IOSFBConnect::ShowDialog(): Invalid parameters passed to facebook.showDialog( action [, params] ).";

namespace {

// The start of the response string that a completed dialog reports to Lua; the outcome's fields
// follow it as query pairs.
const char kUrlPrefix[] = "fbconnect://success?";

// Maps Lua-facing event names to the names the client logs. A name that is not in the table is
// logged unchanged (see Lookup).
const std::map<std::string, std::string>& EventNames()
{
    static const std::map<std::string, std::string> kNames = {
        { "achievedLevel", "fb_mobile_level_achieved" }, { "adClick", "AdClick" },
        { "adImpression", "AdImpression" }, { "addedPaymentInfo", "fb_mobile_add_payment_info" },
        { "addedToCart", "fb_mobile_add_to_cart" }, { "addedToWishlist", "fb_mobile_add_to_wishlist" },
        { "completedRegistration", "fb_mobile_complete_registration" },
        { "completedTutorial", "fb_mobile_tutorial_completion" }, { "contact", "Contact" },
        { "customizeProduct", "CustomizeProduct" }, { "donate", "Donate" }, { "findLocation", "FindLocation" },
        { "initiatedCheckout", "fb_mobile_initiated_checkout" }, { "rated", "fb_mobile_rate" },
        { "searched", "fb_mobile_search" }, { "spentCredits", "fb_mobile_spent_credits" },
        { "startTrial", "StartTrial" }, { "submitApplication", "SubmitApplication" }, { "subscribe", "Subscribe" },
        { "viewedContent", "fb_mobile_content_view" },
    };
    return kNames;
}

// Maps parameter keys in the same way; LogEvent renames each key through this table, so "numItems"
// becomes "fb_num_items".
const std::map<std::string, std::string>& ParameterNames()
{
    static const std::map<std::string, std::string> kNames = {
        { "adType", "ad_type" }, { "content", "fb_content" }, { "contentID", "fb_content_id" },
        { "contentType", "fb_content_type" }, { "currency", "fb_currency" }, { "description", "fb_description" },
        { "level", "fb_level" }, { "maxRatingValue", "fb_max_rating_value" }, { "numItems", "fb_num_items" },
        { "orderID", "fb_order_id" }, { "paymentInfoAvailable", "fb_payment_info_available" },
        { "registrationMethod", "fb_registration_method" }, { "searchString", "fb_search_string" },
        { "success", "fb_success" },
    };
    return kNames;
}

// Returns the mapped name, or name itself when the table lacks it: "achievedLevel" gives
// "fb_mobile_level_achieved", and "myEvent" stays "myEvent".
std::string Lookup(const std::map<std::string, std::string>& table, const std::string& name)
{
    auto found = table.find(name);
    return found == table.end() ? name : found->second;
}

// A value's text form (strings and numbers, as Lua writes them); false for
// other values.
bool Text(lua_State* L, int index, std::string& out)
{
    if (LUA_TSTRING != lua_type(L, index) && LUA_TNUMBER != lua_type(L, index))
    {
        return false;
    }
    // A copy is converted, not the value at index. lua_tolstring turns a number into a string in
    // place, which would alter a key that lua_next is walking; LogEvent passes such keys here.
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    out.assign(text, length);
    lua_pop(L, 1);
    return true;
}

// The field of the table at index as text; empty when it has none.
std::string FieldText(lua_State* L, int index, const char* key)
{
    std::string text;
    lua_getfield(L, index, key);
    Text(L, -1, text);
    lua_pop(L, 1);
    return text;
}

// The texts of a table field's values; none when it is not a table.
std::vector<std::string> FieldTexts(lua_State* L, int index, const char* key)
{
    std::vector<std::string> texts;
    lua_getfield(L, index, key);
    if (lua_istable(L, -1))
    {
        const int table = lua_gettop(L);
        // Values come in lua_next order, which Lua leaves unspecified. Values that are neither
        // strings nor numbers are skipped.
        for (lua_pushnil(L); lua_next(L, table); lua_pop(L, 1))
        {
            std::string text;
            if (Text(L, -1, text))
            {
                texts.push_back(text);
            }
        }
    }
    // Pops the field whether or not it was a table, so the stack ends as it began.
    lua_pop(L, 1);
    return texts;
}

void LogError(const char* tag, const char* message)
{
    ZolvinLog("ERROR: %s%s\n", tag, message);
}

std::string RandomNonce()
{
    std::random_device device;
    char text[33];
    for (int i = 0; i < 32; i += 8)
    {
        // Four draws of eight hex digits fill 32 characters. Each snprintf writes nine bytes, and
        // the next draw overwrites that terminator; the last draw ends the string at text[32].
        snprintf(text + i, 9, "%08x", (unsigned)device());
    }
    return text;
}

void PushStrings(lua_State* L, const std::vector<std::string>& strings)
{
    // Leaves a 1-based array of the strings on top of the stack for the caller to store.
    lua_createtable(L, (int)strings.size(), 0);
    for (size_t i = 0; i < strings.size(); ++i)
    {
        lua_pushlstring(L, strings[i].data(), strings[i].size());
        lua_rawseti(L, -2, (int)i + 1);
    }
}

} // anonymous namespace

std::shared_ptr<FBConnect> FBConnect::New(lua_State* L)
{
    // The connection keeps the main thread, falling back to L when there is none, so later
    // dispatches do not use a coroutine that may be gone by then.
    lua_State* main = ZolvinLuaGetZolvinThread(L);
    std::shared_ptr<FBConnect> connection(new FBConnect(main ? main : L));
    MSocialClient& client = MSocialClient::Installed();
    // An empty app id only shows an alert; the connection is still made and returned. The button
    // titles pair with the actions in the last list, and the first button's action is empty.
    if (client.AppId().empty())
    {
        client.ShowConfigurationAlert(
            "ERROR: Need Facebook App ID",
            "To develop for Facebook Connect, you need to get a Facebook App ID and integrate it into your Zolvin "
            "project.",
            { "Cancel", "Get App ID", "Integrate in Zolvin" }, { "", kAppIdSite, kIntegrationGuide });
    }
    return connection;
}

void FBConnect::SetListener(lua_State* L, int index)
{
    // Setting the listener that is already held does nothing and keeps its reference; otherwise
    // the old reference is freed before the new one is made.
    if (fListener && ZolvinLuaEqualRef(L, fListener, index))
    {
        return;
    }
    if (fListener)
    {
        ZolvinLuaDeleteRef(L, fListener);
    }
    fListener = ZolvinLuaNewRef(L, index);
}

// Afterwards fListener is null, so Dispatch and the posted init event send nothing.
void FBConnect::Finalize()
{
    if (fListener)
    {
        ZolvinLuaDeleteRef(fL, fListener);
        fListener = nullptr;
    }
}

void FBConnect::Dispatch(const FBConnectEvent& event) const
{
    // Without a listener the event is never pushed, so the stack stays untouched.
    if (fListener)
    {
        event.Push(fL);
        ZolvinLuaDispatchEvent(fL, fListener, 0);
    }
}

int FBConnect::GetCurrentAccessToken(lua_State* L) const
{
    MSocialClient::AccessToken token;
    // Answers nil when the client holds no token. Otherwise it builds a table of seven fields,
    // with expiration and lastRefreshed as plain numbers and the permission lists as arrays.
    if (!MSocialClient::Installed().CurrentAccessToken(token))
    {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 7);
    lua_pushlstring(L, token.token.data(), token.token.size());
    lua_setfield(L, -2, "token");
    lua_pushnumber(L, token.expiration);
    lua_setfield(L, -2, "expiration");
    lua_pushnumber(L, token.lastRefreshed);
    lua_setfield(L, -2, "lastRefreshed");
    lua_pushlstring(L, token.appId.data(), token.appId.size());
    lua_setfield(L, -2, "appId");
    lua_pushlstring(L, token.userId.data(), token.userId.size());
    lua_setfield(L, -2, "userId");
    PushStrings(L, token.granted);
    lua_setfield(L, -2, "grantedPermissions");
    PushStrings(L, token.declined);
    lua_setfield(L, -2, "declinedPermissions");
    return 1;
}

void FBConnect::Login(const std::vector<std::string>& permissions, bool limited)
{
    MSocialClient& client = MSocialClient::Installed();
    MSocialClient::AccessToken current;
    const bool hasToken = client.CurrentAccessToken(current);
    // public_profile is always asked for. Each other permission is added once, and only when the
    // current token does not already grant it. Example: with {email} granted, permissions {email,
    // user_friends, user_friends} ask for {public_profile, user_friends}.
    std::vector<std::string> asked = { "public_profile" };
    for (const std::string& permission : permissions)
    {
        const bool held = hasToken
                          && current.granted.end() != std::find(current.granted.begin(), current.granted.end(),
                                                                permission);
        if (!held && asked.end() == std::find(asked.begin(), asked.end(), permission))
        {
            asked.push_back(permission);
        }
    }
    // shared_from_this requires the connection to be owned by a shared_ptr, as New makes it. The
    // completion holds only a weak pointer, so a result that arrives after the connection is
    // released is dropped.
    std::weak_ptr<FBConnect> weak = shared_from_this();
    client.LogIn(asked, limited, RandomNonce(), [weak](const MSocialClient::LoginResult& result) {
        if (std::shared_ptr<FBConnect> self = weak.lock())
        {
            self->LoginCompleted(result);
        }
    });
}

void FBConnect::LoginCompleted(const MSocialClient::LoginResult& result)
{
    // The checks run in order: a cancel wins over an error, and an error wins over success. Only
    // success reads the token.
    if (result.cancelled)
    {
        Dispatch(FBConnectEvent::Session(FBConnectEvent::kLoginCancelled, ""));
        return;
    }
    if (!result.error.empty())
    {
        Dispatch(FBConnectEvent::Session(FBConnectEvent::kLoginFailed, result.error));
        return;
    }
    MSocialClient::AccessToken token;
    // A success with no token dispatches nothing and is only logged.
    if (!MSocialClient::Installed().CurrentAccessToken(token))
    {
        LogError("IOSFBConnect::HandleRequestPermissionsResponse()", kLostAccessTokenError);
        return;
    }
    ReportImpression();
    // The expiration is floored to whole seconds, so 1000.9 becomes 1000.
    Dispatch(FBConnectEvent::Login(token.token, (int64_t)std::floor(token.expiration)));
}

std::string FBConnect::ImpressionBody(const std::string& version, const std::string& appId)
{
    // The JSON payload is built by hand: each string is quoted by the JSON writer, then the whole
    // body is percent-encoded. Example: version "1.0" and appId "123" give
    // {"version":"1.0","resource":"zolvinworks_zolvinsdk","appid":"123"}. In the escaped body,
    // '{', '"' and '}' become %7B, %22 and %7D, while ':' and ',' stay.
    std::string payload = "{\"version\":";
    auto quoted = [](const std::string& text) {
        ZolvinValue value = ZolvinValueNewString(text.data(), text.size());
        std::string out;
        Kel::ZolvinValueJSON::Write(value, Kel::ZolvinValueJSON::kCompact, out);
        ZolvinValueRelease(value);
        return out;
    };
    payload += quoted(version) + ",\"resource\":" + quoted("zolvinworks_zolvinsdk") + ",\"appid\":" + quoted(appId)
               + "}";
    const std::string body = "plugin=featured_resources&payload=" + payload;
    // What may stand in a URL stays; everything else is escaped.
    static const char kKept[] = "-._~:/?#[]@!$&'()*+,;=";
    std::string escaped;
    for (unsigned char c : body)
    {
        // The c test keeps a NUL byte away from strchr, which would otherwise match the terminator
        // of kKept; NUL is therefore escaped as %00.
        if (isalnum(c) || (c && strchr(kKept, c)))
        {
            escaped += (char)c;
        }
        else
        {
            char hex[4];
            // Writes upper-case two-digit hex, so a space becomes %20.
            snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

void FBConnect::ReportImpression()
{
    MSocialClient::AccessToken token;
    MSocialClient::Installed().CurrentAccessToken(token);
    // The app id is read from the current token. When it is empty, only the warning is logged and
    // no report is built.
    if (token.appId.empty())
    {
        ZolvinLog("WARNING: %s%s\n", "IOSFBConnect::Initialize()",
                  ": cannot allow Facebook to track this app since a Facebook App ID couldn't be found.");
        return;
    }
    // Nothing is sent from here: the report is logged where it would go.
    ZolvinLog("facebook: impression report (kept local): %s\n",
              ImpressionBody(ZolvinVersionBuildString(), token.appId).c_str());
}

void FBConnect::Logout()
{
    MSocialClient::Installed().LogOut();
    // The logout event is dispatched as soon as LogOut returns, without waiting for any answer
    // from the client.
    Dispatch(FBConnectEvent::Session(FBConnectEvent::kLogout, ""));
}

void FBConnect::Request(lua_State* L, const std::string& path, const std::string& method, int parameters)
{
    MSocialClient& client = MSocialClient::Installed();
    MSocialClient::AccessToken token;
    // When logged out, or when the method is not exactly GET, POST or DELETE (case matters),
    // nothing is sent and no event is dispatched; the failure is only logged.
    if (!client.CurrentAccessToken(token))
    {
        LogError("IOSFBConnect::Request()", ": cannot process a Graph API request without being logged in. Please "
                                            "call facebook.login() before calling facebook.request().");
        return;
    }
    if ("GET" != method && "POST" != method && "DELETE" != method)
    {
        LogError("IOSFBConnect::Request()", ": only supports HttpMethods GET, POST, and DELETE! Cancelling request.");
        return;
    }
    // A missing or non-table parameter argument, or a failed conversion, sends an empty dictionary
    // instead.
    ZolvinValue dictionary = lua_istable(L, parameters) ? ZolvinLuaCreateDictionary(L, parameters) : nullptr;
    if (!dictionary)
    {
        dictionary = ZolvinValueNewDictionary();
    }
    std::weak_ptr<FBConnect> weak = shared_from_this();
    client.GraphRequest(path, dictionary, method, [weak](ZolvinValue result, const std::string& error) {
        std::shared_ptr<FBConnect> self = weak.lock();
        if (!self)
        {
            return;
        }
        static const char kTag[] = "IOSFBConnect::Request() completion handler";
        if (!error.empty())
        {
            self->Dispatch(FBConnectEvent::Request(error, true));
            return;
        }
        // In three cases the failure is only logged and the listener hears nothing: success with
        // no result, a result that is neither a dictionary nor an array, or one that cannot be
        // written as JSON.
        if (!result)
        {
            LogError(kTag, ": cannot send a response, since Facebook gave none.");
            return;
        }
        const ZolvinValueKind kind = ZolvinValueGetKind(result);
        std::string text;
        if ((kZolvinValueDictionary != kind && kZolvinValueArray != kind)
            || !Kel::ZolvinValueJSON::Write(result, Kel::ZolvinValueJSON::kCompact, text))
        {
            LogError(kTag, ": could not parse the response from Facebook!");
            return;
        }
        // The listener receives the response as compact JSON text.
        self->Dispatch(FBConnectEvent::Request(text, false));
    });
    // Released once the request has been handed over; the completion does not capture it.
    ZolvinValueRelease(dictionary);
}

void FBConnect::DialogCompleted(const MSocialClient::DialogResult& result, bool gameRequest) const
{
    switch (result.outcome)
    {
        case MSocialClient::DialogResult::kCompleted:
        {
            // For a game request, the entry keyed "request" gives the id and every other entry
            // becomes a recipient; for a share, only "postId" is read. Example: a request id of 42
            // and one other entry of 7 give the prefix, then RequestID=42&Recipient=7. With no id
            // entry, the id reads "(null)".
            std::string response = kUrlPrefix;
            std::string first = gameRequest ? "request" : "postId";
            std::string value = "(null)";
            std::string recipients;
            for (const auto& entry : result.results)
            {
                if (entry.first == first)
                {
                    value = entry.second;
                }
                else if (gameRequest)
                {
                    recipients += "&Recipient=" + entry.second;
                }
            }
            response += (gameRequest ? "RequestID=" : "PostID=") + value + recipients;
            Dispatch(FBConnectEvent::Dialog(response, false, true));
            break;
        }
        case MSocialClient::DialogResult::kFailed:
            // A failure sends the client's error text with the error flag set. A cancel is sent as
            // neither an error nor a completion.
            Dispatch(FBConnectEvent::Dialog(result.error, true, false));
            break;
        case MSocialClient::DialogResult::kCancelled:
            Dispatch(FBConnectEvent::Dialog("Dialog was cancelled by user", false, false));
            break;
    }
}

void FBConnect::ShowPhotos(lua_State* L, int photos, const MSocialClient::ShareContent& base)
{
    struct Entry
    {
        std::string url;
        std::string caption;
    };
    std::vector<Entry> entries;
    // The entries are gathered before any load starts, since the load completions run later and do
    // not read the Lua table. Entries that are not tables are skipped, and a missing url or
    // caption becomes empty.
    for (lua_pushnil(L); lua_next(L, photos); lua_pop(L, 1))
    {
        if (lua_istable(L, -1))
        {
            const int entry = lua_gettop(L);
            entries.push_back({ FieldText(L, entry, "url"), FieldText(L, entry, "caption") });
        }
    }
    // When no entry is usable, no dialog opens and nothing is dispatched.
    if (entries.empty())
    {
        return;
    }
    // The loads finish in any order; the last one opens the one dialog.
    struct Collection
    {
        MSocialClient::ShareContent content;
        size_t expected = 0;
    };
    // Every load completion shares this collection. Photos are appended in the order the loads
    // finish, not in table order. Failed loads count too (loaded is false), so the dialog opens
    // once every load has answered.
    std::shared_ptr<Collection> collection(new Collection());
    collection->content = base;
    collection->expected = entries.size();
    std::weak_ptr<FBConnect> weak = shared_from_this();
    for (const Entry& entry : entries)
    {
        const std::string caption = entry.caption;
        MSocialClient::Installed().LoadPhoto(entry.url, [weak, collection, caption](bool loaded,
                                                                                  const std::string& bytes) {
            MSocialClient::Photo photo;
            photo.caption = caption;
            photo.loaded = loaded;
            photo.bytes = bytes;
            collection->content.photos.push_back(photo);
            if (collection->content.photos.size() != collection->expected)
            {
                return;
            }
            // The dialog is opened from a posted function rather than inside the load completion.
            MSocialClient::Installed().Post([weak, collection]() {
                if (std::shared_ptr<FBConnect> self = weak.lock())
                {
                    MSocialClient::Installed().ShowShareDialog(
                        collection->content, [weak](const MSocialClient::DialogResult& result) {
                            if (std::shared_ptr<FBConnect> owner = weak.lock())
                            {
                                owner->DialogCompleted(result, false);
                            }
                        });
                }
            });
        });
    }
}

void FBConnect::ShowDialog(lua_State* L, int index)
{
    if (LUA_TSTRING != lua_type(L, index))
    {
        ZolvinLog("ERROR: %s\n", kInvalidParameters);
        return;
    }
    const std::string action = lua_tostring(L, index);
    // Options are read only when the argument after the action is a table; otherwise every content
    // field stays empty.
    const int options = lua_istable(L, index + 1) ? index + 1 : 0;
    MSocialClient& client = MSocialClient::Installed();
    std::weak_ptr<FBConnect> weak = shared_from_this();
    auto completion = [weak](bool gameRequest) {
        return [weak, gameRequest](const MSocialClient::DialogResult& result) {
            if (std::shared_ptr<FBConnect> self = weak.lock())
            {
                self->DialogCompleted(result, gameRequest);
            }
        };
    };
    const bool share = "feed" == action || "link" == action || "photo" == action || "video" == action
                       || "openGraph" == action;
    if (share)
    {
        MSocialClient::ShareContent content;
        if (options)
        {
            content.link = FieldText(L, options, "link");
            content.peopleIds = FieldTexts(L, options, "peopleIds");
            content.placeId = FieldText(L, options, "placeId");
            content.ref = FieldText(L, options, "ref");
        }
        if ("feed" == action || "link" == action)
        {
            if (content.link.empty())
            {
                ZolvinLog("ERROR: %s%s\n", kInvalidParameters, " options.link is required!");
            }
            if (options)
            {
                // The options' description becomes the share quote. feed is true only for the
                // "feed" action.
                content.quote = FieldText(L, options, "description");
            }
            content.feed = "feed" == action;
            client.ShowShareDialog(content, completion(false));
        }
        else if ("photo" == action)
        {
            // Sharing photos needs the app. Without it, without options, or without a photos
            // table, nothing opens and nothing is dispatched.
            if (!IsFacebookAppEnabled())
            {
                ZolvinLog("ERROR: Facebook app isn't installed for sharing photos.\n");
                return;
            }
            if (!options)
            {
                return;
            }
            lua_getfield(L, options, "photos");
            if (lua_istable(L, -1))
            {
                // ShowPhotos walks the photos table by its absolute stack index; the table is
                // popped afterwards.
                ShowPhotos(L, lua_gettop(L), content);
            }
            lua_pop(L, 1);
        }
        return; // "video" and "openGraph" open nothing
    }
    if ("requests" != action && "apprequests" != action)
    {
        ZolvinLog("ERROR: %s\n", kInvalidParameters);
        return;
    }
    MSocialClient::GameRequestContent content;
    if (options)
    {
        content.message = FieldText(L, options, "message");
        content.data = FieldText(L, options, "data");
        content.title = FieldText(L, options, "title");
        content.objectId = FieldText(L, options, "objectId");
        // Only one recipient can be given, as text in "to".
        const std::string to = FieldText(L, options, "to");
        if (!to.empty())
        {
            content.recipients.push_back(to);
        }
        struct Choice
        {
            const char* key;
            const char* message;
            std::map<std::string, int> table;
            int* out;
        };
        // Each choice is read without regard to case: a string is lowered and looked up, so
        // "AskFor" gives 2. Nil or an unknown string gives 0. Any other type logs the error and
        // opens no dialog.
        Choice choices[] = {
            { "actionType", " options.actionType must be a string!",
              { { "none", 0 }, { "send", 1 }, { "askfor", 2 }, { "turn", 3 } }, &content.actionType },
            { "filter", " options.filter must be a string!",
              { { "none", 0 }, { "app_users", 1 }, { "app_non_users", 2 } }, &content.filters },
        };
        for (Choice& choice : choices)
        {
            lua_getfield(L, options, choice.key);
            const int type = lua_type(L, -1);
            std::string text = LUA_TSTRING == type ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
            if (LUA_TNIL != type && LUA_TSTRING != type)
            {
                ZolvinLog("ERROR: %s%s\n", kInvalidParameters, choice.message);
                return;
            }
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)tolower(c); });
            auto found = choice.table.find(text);
            *choice.out = found == choice.table.end() ? 0 : found->second;
        }
        lua_getfield(L, options, "suggestions");
        if (lua_istable(L, -1))
        {
            const int table = lua_gettop(L);
            for (lua_pushnil(L); lua_next(L, table); lua_pop(L, 1))
            {
                const char* text = LUA_TSTRING == lua_type(L, -1) ? lua_tostring(L, -1) : nullptr;
                // Only non-empty strings of decimal digits pass: "1234" passes, but "12a" and the
                // number 1234 do not.
                const bool digits = text && *text
                                    && std::all_of(text, text + strlen(text), [](char c) { return isdigit((unsigned char)c); });
                if (!digits)
                {
                    // Pops the value, the key and the suggestions table before returning, leaving
                    // the stack as it was before the field was read.
                    lua_pop(L, 3);
                    ZolvinLog("ERROR: %s%s\n", kInvalidParameters,
                              " options.suggestions must contain Facebook User IDs as strings!");
                    return;
                }
                content.suggestions.push_back(text);
            }
        }
        // Pops the suggestions field, whether or not it was a table.
        lua_pop(L, 1);
    }
    client.ShowGameRequestDialog(content, completion(true));
}

void FBConnect::DispatchInit()
{
    // The init event goes through the client's queue rather than being dispatched inside this
    // call. It is dropped if the connection or its listener is gone when the posted function runs.
    std::weak_ptr<FBConnect> weak = shared_from_this();
    MSocialClient::Installed().Post([weak]() {
        std::shared_ptr<FBConnect> self = weak.lock();
        if (self && self->fListener)
        {
            ZolvinLuaNewEvent(self->fL, "fbinit");
            lua_pushstring(self->fL, "initialized");
            lua_setfield(self->fL, -2, ZolvinEventPhaseKey());
            ZolvinLuaDispatchEvent(self->fL, self->fListener, 0);
        }
    });
}

int FBConnect::LogEvent(lua_State* L)
{
    std::string name;
    // Accepted forms are (name), (name, number) and (name, table [, number]), where name is a
    // string or a number. A numeric string in the second slot counts as the value, so "5" logs 5.
    // Any other form logs the error and sends nothing.
    const int second = lua_type(L, 2);
    const bool hasName = Text(L, 1, name);
    bool hasValue = false, hasParameters = false;
    double value = 0.;
    if (hasName && (LUA_TNONE == second || LUA_TNIL == second))
    {
    }
    else if (hasName && lua_isnumber(L, 2))
    {
        hasValue = true;
        value = lua_tonumber(L, 2);
    }
    else if (hasName && LUA_TTABLE == second)
    {
        hasParameters = true;
        if (LUA_TNUMBER == lua_type(L, 3))
        {
            hasValue = true;
            value = lua_tonumber(L, 3);
        }
    }
    else
    {
        ZolvinLog("ERROR: Invaild Params .logEvent(eventName, [eventParams, valueSum])\n");
        return 0;
    }
    ZolvinValue parameters = nullptr;
    if (hasParameters)
    {
        parameters = ZolvinValueNewDictionary();
        for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
        {
            std::string key, text;
            // Keys with no text form are skipped, and the others are renamed through
            // ParameterNames. Values become text: booleans become "1" or "0", and tables and other
            // values become an empty string.
            if (!Text(L, -2, key))
            {
                continue; // a key with no text form names nothing
            }
            if (!Text(L, -1, text))
            {
                text = LUA_TBOOLEAN == lua_type(L, -1) ? (lua_toboolean(L, -1) ? "1" : "0") : "";
            }
            ZolvinValue v = ZolvinValueNewString(text.data(), text.size());
            ZolvinValueDictionarySetString(parameters, Lookup(ParameterNames(), key).c_str(), v);
            ZolvinValueRelease(v);
        }
    }
    const std::string event = Lookup(EventNames(), name);
    // value is captured by copy, so the pointer handed to LogEvent points into the posted
    // function. The dictionary is released there, after the client has been called; a null
    // parameters pointer means the event has no parameters.
    MSocialClient::Installed().Post([event, hasValue, value, parameters]() {
        MSocialClient::Installed().LogEvent(event, hasValue ? &value : nullptr, parameters);
        ZolvinValueRelease(parameters);
    });
    return 0;
}

int FBConnect::SetTracking(lua_State*)
{
    MSocialClient& client = MSocialClient::Installed();
    // Tracking is enabled only when the status equals 3; any other status disables it.
    client.SetAdvertiserTrackingEnabled(3 == client.TrackingAuthorizationStatus());
    return 0;
}

} // namespace Zolvin
