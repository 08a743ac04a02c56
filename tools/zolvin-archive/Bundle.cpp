#include "Bundle.h"

#include "Runtime/ArchiveTool.h"
#include "Runtime/BuildSettings.h"
#include "Core/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

const char kArchiveName[] = "resource.zolvin-archive";
const char kInfoName[] = "Info.plist";

bool EndsWith(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && 0 == s.compare(s.size() - n, n, suffix);
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RealPath(const char* path)
{
    char buffer[PATH_MAX];
    return realpath(path, buffer) ? std::string(buffer) : std::string();
}

// Relative paths of the files under root/relative, links to files included;
// links to folders are not followed, so a loop cannot trap the walk.
void CollectFiles(const std::string& root, const std::string& relative, std::vector<std::string>* files)
{
    std::string dir = relative.empty() ? root : root + "/" + relative;
    for (const std::string& full : Kel_ListDirectory(dir.c_str()))
    {
        std::string name = BaseName(full);
        if ('.' == name[0])
        {
            continue;
        }
        std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        if (0 != Kel_LStat(full.c_str(), &info))
        {
            continue;
        }
        if (S_ISDIR(info.st_mode))
        {
            CollectFiles(root, rel, files);
        }
        else if (S_ISREG(info.st_mode) || (0 == stat(full.c_str(), &info) && S_ISREG(info.st_mode)))
        {
            files->push_back(rel);
        }
        else
        {
            fprintf(stderr, "zlv: leaving out '%s': not a regular file\n", full.c_str());
        }
    }
}

// The archive's package loader looks a module up by its name plus ".lu",
// and require names scenes/menu.lua "scenes.menu" when it runs from a
// folder: the chunk is stored under that name, so a game finds its modules
// alike in both.
std::string ChunkName(const std::string& relative)
{
    std::string name = relative.substr(0, relative.size() - 4);
    std::replace(name.begin(), name.end(), '/', '.');
    return name + ".lu";
}

bool Compile(const char* luac, const std::string& source, const std::string& chunk)
{
    const char* argv[] = { luac, "-s", "-o", chunk.c_str(), source.c_str(), nullptr };
    pid_t pid;
    int error = posix_spawn(&pid, luac, nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (0 != error)
    {
        fprintf(stderr, "zlv: cannot run '%s' (%s)\n", luac, strerror(error));
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && EINTR == errno)
    {
    }
    if (!WIFEXITED(status) || 0 != WEXITSTATUS(status))
    {
        fprintf(stderr, "zlv: cannot compile '%s'\n", source.c_str());
        return false;
    }
    return true;
}

// The Info.plist of a game that brings none: named after its folder, with
// the keys of its build.settings, as the phone's build step writes them.
bool WriteInfo(const std::string& path, const std::string& game)
{
    const std::string text = Kel::BuildSettings::InfoPlist(game, BaseName(game).c_str());
    if (text.size() != Kel_WriteFile(path.c_str(), text.data(), text.size()))
    {
        fprintf(stderr, "zlv: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

bool Build(const std::string& game, const std::string& bundle, const char* luac, const std::string& temp)
{
    std::vector<std::string> files;
    CollectFiles(game, "", &files);
    std::sort(files.begin(), files.end());

    std::map<std::string, std::string> chunks; // stored name -> its script
    // Each compiled script is a temporary file named by its number, stored
    // under its module's name: a module deep in folders has a name longer
    // than a file's name may be.
    std::vector<std::pair<std::string, std::string>> compiled; // file, stored name
    std::vector<std::string> others;
    for (const std::string& rel : files)
    {
        if (!EndsWith(rel, ".lua"))
        {
            if (rel != kArchiveName)
            {
                others.push_back(rel);
            }
            continue;
        }
        std::string stored = ChunkName(rel);
        auto known = chunks.find(stored);
        if (known != chunks.end())
        {
            fprintf(stderr, "zlv: '%s' and '%s' would both be stored as '%s'\n",
                known->second.c_str(), rel.c_str(), stored.c_str());
            return false;
        }
        chunks[stored] = rel;
        compiled.emplace_back(temp + "/" + std::to_string(compiled.size()) + ".lu", stored);
        if (!Compile(luac, game + "/" + rel, compiled.back().first))
        {
            return false;
        }
    }

    std::vector<Kel::ArchiveEntry> entries;
    for (const auto& c : compiled)
    {
        entries.push_back(Kel::ArchiveEntry { c.first.c_str(), c.second.c_str() });
    }
    std::string archive = bundle + "/" + kArchiveName;
    if (!Kel::ArchiveWrite(archive.c_str(), int(entries.size()), entries.data()))
    {
        return false;
    }

    bool hasInfo = false;
    for (const std::string& rel : others)
    {
        std::string target = bundle + "/" + rel;
        size_t slash = target.rfind('/');
        if (!Kel_MakeDirectoryPath(target.substr(0, slash).c_str())
            || !Kel_CopyFile((game + "/" + rel).c_str(), target.c_str()))
        {
            fprintf(stderr, "zlv: cannot copy '%s' into the bundle\n", rel.c_str());
            return false;
        }
        hasInfo = hasInfo || rel == kInfoName;
    }
    return hasInfo || WriteInfo(bundle + "/" + kInfoName, game);
}

} // namespace

bool MakeBundle(const char* gameDir, const char* bundleDir, const char* luacPath)
{
    std::string game = RealPath(gameDir);
    if (game.empty() || !Kel_IsDirectory(game.c_str()))
    {
        fprintf(stderr, "zlv: '%s' is not a folder\n", gameDir);
        return false;
    }
    if (0 != access(luacPath, X_OK))
    {
        fprintf(stderr, "zlv: cannot find the Lua compiler '%s'\n", luacPath);
        return false;
    }
    bool existed = Kel_FileExists(bundleDir);
    if (!Kel_MakeDirectoryPath(bundleDir))
    {
        fprintf(stderr, "zlv: cannot make the folder '%s'\n", bundleDir);
        return false;
    }
    // Inside the game folder the bundle would be packed into itself.
    std::string bundle = RealPath(bundleDir);
    if (bundle == game || 0 == bundle.compare(0, game.size() + 1, game + "/"))
    {
        fprintf(stderr, "zlv: the bundle folder '%s' must not be inside the game folder\n", bundleDir);
        if (!existed)
        {
            rmdir(bundleDir);
        }
        return false;
    }

    char temp[] = "/tmp/zlv-bundle.XXXXXX";
    if (!Kel_MakeTempDirectory(temp))
    {
        fprintf(stderr, "zlv: cannot make a temporary directory (%s)\n", strerror(errno));
        return false;
    }
    bool ok = Build(game, bundle, luacPath, temp);
    Kel_DeleteDirectory(temp);
    return ok;
}
