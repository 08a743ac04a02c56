/*
 * Turns a Lua options table into a mailto: URI and a list of attachment paths, and starts
 * xdg-email with them as a separate process. Addresses reads one recipient field, and Joined
 * percent-encodes the addresses and joins them with commas; MailtoUri adds the cc, bcc, subject
 * and body query pairs, and Attachments resolves path tables through LuaLibSystem::PathForTable.
 * Each reader leaves the Lua stack as it found it, so Compose can call MailtoUri and then
 * Attachments on the same index. Compose needs IsAvailable's PATH search to pass before spawning,
 * and a detached thread then waits for the child.
 */
#include "platform/ios/IPhoneMailComposer.h"

#include "Core/Log.h"
#include "Platform/LuaLibSystem.h"
#include "platform/ios/IPhonePlatformBase.h"

extern "C" {
#include "lua.h"
}

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace Kel {

namespace {

const char kProgram[] = "xdg-email";

// The addresses of field: one string, or the strings of an array.
std::vector<std::string> Addresses(lua_State* L, int options, const char* field)
{
    std::vector<std::string> out;
    lua_getfield(L, options, field);
    // Only true strings count: a number in a recipient field is skipped, not converted.
    if (LUA_TSTRING == lua_type(L, -1))
    {
        out.push_back(lua_tostring(L, -1));
    }
    else if (lua_istable(L, -1))
    {
        const int table = lua_gettop(L);
        // The array ends at its first nil, so {"a", nil, "b"} yields only "a"; non-string entries
        // before that are skipped.
        for (int i = 1;; ++i)
        {
            lua_rawgeti(L, table, i);
            if (lua_isnil(L, -1))
            {
                lua_pop(L, 1);
                break;
            }
            if (LUA_TSTRING == lua_type(L, -1))
            {
                out.push_back(lua_tostring(L, -1));
            }
            lua_pop(L, 1);
        }
    }
    // Pops the field's value, so the stack is back to its height on entry.
    lua_pop(L, 1);
    return out;
}

std::string Joined(const std::vector<std::string>& addresses)
{
    std::string out;
    for (const std::string& a : addresses)
    {
        if (!out.empty())
        {
            out += ",";
        }
        out += IPhoneMailComposer::PercentEncode(a, true);
    }
    return out;
}

void AddPath(lua_State* L, int table, std::vector<std::string>& out)
{
    bool isImage = false;
    const int top = lua_gettop(L);
    // A positive count from PathForTable with a string on top is the resolved path; settop then
    // drops whatever PathForTable pushed.
    if (LuaLibSystem::PathForTable(L, table, isImage) > 0 && LUA_TSTRING == lua_type(L, -1))
    {
        out.push_back(lua_tostring(L, -1));
    }
    lua_settop(L, top);
}

} // namespace

bool IPhoneMailComposer::IsAvailable()
{
    if (!IPhonePlatformBase::StartsDesktopPrograms())
    {
        return false;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    // The `<=` also tries the empty entry after a trailing ':' and treats an empty entry as the
    // current directory: "/usr/bin:" tries "/usr/bin", then "."; an unset PATH tries only ".".
    while (start <= dirs.size())
    {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
        {
            end = dirs.size();
        }
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + kProgram;
        struct stat info;
        // A directory or a non-executable file named xdg-email does not count.
        if (0 == stat(candidate.c_str(), &info) && S_ISREG(info.st_mode) && 0 == access(candidate.c_str(), X_OK))
        {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string IPhoneMailComposer::PercentEncode(const std::string& text, bool keepAt)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                                || c == '.' || c == '_' || c == '~' || (keepAt && c == '@');
        if (unreserved)
        {
            out.push_back((char)c);
        }
        else
        {
            out.push_back('%');
            // Each byte is encoded on its own, so UTF-8 text stays valid: a space gives "%20", and
            // 'é' (C3 A9) gives "%C3%A9".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string IPhoneMailComposer::MailtoUri(lua_State* L, int options)
{
    std::string uri = "mailto:";
    // Index 0, a negative relative index or a non-table value all give the bare "mailto:".
    if (options <= 0 || !lua_istable(L, options))
    {
        return uri;
    }
    // The "to" recipients form the part before '?'; with none, the URI goes straight on to its
    // query.
    uri += Joined(Addresses(L, options, "to"));
    std::string query;
    // The first pair opens with '?' and each later one with '&'; values arrive already encoded.
    auto add = [&query](const char* name, const std::string& value) {
        query += query.empty() ? "?" : "&";
        query += name;
        query += "=";
        query += value;
    };
    const std::vector<std::string> cc = Addresses(L, options, "cc");
    if (!cc.empty())
    {
        add("cc", Joined(cc));
    }
    const std::vector<std::string> bcc = Addresses(L, options, "bcc");
    if (!bcc.empty())
    {
        add("bcc", Joined(bcc));
    }
    for (const char* field : { "subject", "body" })
    {
        lua_getfield(L, options, field);
        if (LUA_TSTRING == lua_type(L, -1))
        {
            size_t length = 0;
            // Reading with the length keeps embedded zero bytes, which are then written as %00.
            const char* text = lua_tolstring(L, -1, &length);
            add(field, PercentEncode(std::string(text, length), false));
        }
        lua_pop(L, 1);
    }
    return uri + query;
}

std::vector<std::string> IPhoneMailComposer::Attachments(lua_State* L, int options)
{
    std::vector<std::string> out;
    if (options <= 0 || !lua_istable(L, options))
    {
        return out;
    }
    lua_getfield(L, options, "attachment");
    const int attachment = lua_gettop(L);
    if (lua_istable(L, attachment))
    {
        lua_getfield(L, attachment, "filename");
        // A table with a "filename" field is one attachment; any other table is read as an array
        // of such tables.
        const bool single = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (single)
        {
            AddPath(L, attachment, out);
        }
        else
        {
            for (int i = 1;; ++i)
            {
                lua_rawgeti(L, attachment, i);
                if (lua_isnil(L, -1))
                {
                    lua_pop(L, 1);
                    break;
                }
                if (lua_istable(L, -1))
                {
                    AddPath(L, lua_gettop(L), out);
                }
                lua_pop(L, 1);
            }
        }
    }
    // Drops the "attachment" value and anything above it, restoring the stack's height.
    lua_settop(L, attachment - 1);
    return out;
}

bool IPhoneMailComposer::Compose(lua_State* L, int options)
{
    if (!IPhonePlatformBase::StartsDesktopPrograms())
    {
        // The recipients say which mail it was; its subject and body stay
        // out of the log.
        const std::string uri = MailtoUri(L, options);
        // find returns npos when there is no query, so substr then keeps the whole URI.
        Kel_Log("Off screen, not opening the mail composer: %s\n", uri.substr(0, uri.find('?')).c_str());
        return false;
    }
    if (!IsAvailable())
    {
        return false;
    }
    const std::string uri = MailtoUri(L, options);
    const std::vector<std::string> attachments = Attachments(L, options);
    // Every value is its own argv entry, and the URI comes last, after all the options.
    std::vector<std::string> args = { kProgram, "--utf8" };
    for (const std::string& path : attachments)
    {
        args.push_back("--attach");
        args.push_back(path);
    }
    args.push_back(uri);
    std::vector<char*> argv;
    for (std::string& arg : args)
    {
        // These pointers go into args' strings, which are not resized again and outlive the spawn.
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH just as IsAvailable did, and the child gets this process's
    // environment.
    if (0 != posix_spawnp(&pid, kProgram, nullptr, nullptr, argv.data(), environ))
    {
        Kel_Log("WARNING: native.showPopup() could not start the mail composer\n");
        return false;
    }
    // The composer runs on its own; its exit is collected so that it leaves
    // no zombie behind.
    std::thread([pid]() {
        int status = 0;
        // The wait is retried only when a signal interrupts it; the pid is captured by value, so
        // the thread needs nothing of this call.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}

} // namespace Kel
