/*
 * Serves map tiles as decoded RGBA by zoom, column and row, from a folder of z/x/y.png files or
 * from a URL template whose downloads are saved into a cache folder laid out the same way. Get
 * answers from a memory cache ordered by last use, else loads the file from disk through Load,
 * else, for a URL source, starts Fetch and answers null. Keys that could not be read, fetched or
 * stored go into fMissing and are skipped from then on.
 */
#include "platform/ios/kit/KitMapTiles.h"

#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitImage.h"
#include "Network/KitHttpClient.h"

#include <cstdio>
#include <functional>

namespace Kel {

namespace {

// Tiles kept decoded: a few screens' worth.
const size_t kMaxTiles = 96;

// Packs a tile's coordinates into one map key: z in the top byte, x shifted 28 bits, y in the low
// bits; z=2, x=1, y=3 gives 0x0200000010000003.
uint64_t KeyOf(int z, int x, int y)
{
    return ((uint64_t)(uint32_t)z << 56) | ((uint64_t)(uint32_t)x << 28) | (uint64_t)(uint32_t)y;
}

bool IsUrl(const std::string& source)
{
    return 0 == source.compare(0, 7, "http://") || 0 == source.compare(0, 8, "https://");
}

std::string Join(const std::string& a, const std::string& b)
{
    return KitFileManager::AppendPathComponent(a, b);
}

} // namespace

KitMapTiles::KitMapTiles(const std::string& source, const std::string& resourceFolder, const std::string& cacheFolder)
:   fSource(source),
    fRemote(IsUrl(source))
{
    if (fRemote)
    {
        // One cache folder per source, named by a hash of the template so
        // that the template (and any key in it) is not spelled on disk.
        char name[40];
        std::snprintf(name, sizeof(name), "MapTiles-%016llx",
                      (unsigned long long)std::hash<std::string>()(source));
        // With no cache folder a remote source gets an empty folder, and Get then answers null for
        // every tile without fetching.
        fFolder = cacheFolder.empty() ? std::string() : Join(cacheFolder, name);
    }
    else
    {
        // An absolute local path is used as given; a relative one is taken inside the resource
        // folder.
        fFolder = (!source.empty() && '/' == source[0]) ? source : Join(resourceFolder, source);
    }
}

KitMapTiles::~KitMapTiles()
{
    for (const auto& fetching : fFetching)
    {
        KitHttpClient::Main().Cancel(fetching.second);
    }
}

std::string KitMapTiles::ExpandTemplate(const std::string& urlTemplate, int z, int x, int y)
{
    std::string out;
    for (size_t i = 0; i < urlTemplate.size(); ++i)
    {
        if ('{' == urlTemplate[i] && i + 2 < urlTemplate.size() && '}' == urlTemplate[i + 2])
        {
            const char c = urlTemplate[i + 1];
            if ('z' == c || 'x' == c || 'y' == c)
            {
                out += std::to_string('z' == c ? z : 'x' == c ? x : y);
                i += 2;
                continue;
            }
        }
        out += urlTemplate[i];
    }
    return out;
}

std::string KitMapTiles::LocalPath(int z, int x, int y) const
{
    // The same fFolder/z/x/y.png path serves local tiles, cached downloads and the download's
    // target file, so a finished fetch is found by the next Get.
    return Join(Join(Join(fFolder, std::to_string(z)), std::to_string(x)), std::to_string(y) + ".png");
}

const KitMapTiles::Tile* KitMapTiles::Load(uint64_t key, const std::string& path)
{
    std::shared_ptr<KitImage> image = KitImage::CreateWithContentsOfFile(path.c_str());
    // Images with no pixels or with a side over 4096 are refused, which caps the RGBA buffer at 64
    // MiB.
    if (!image || 0 == image->Width() || 0 == image->Height() || image->Width() > 4096 || image->Height() > 4096)
    {
        return nullptr;
    }
    std::unique_ptr<Tile> tile(new Tile);
    tile->width = (int)image->Width();
    tile->height = (int)image->Height();
    tile->rgba.resize((size_t)tile->width * tile->height * 4);
    if (!image->DecodeRGBA(tile->rgba.data()))
    {
        return nullptr;
    }
    // At kMaxTiles entries the least recently used tile, the back of fRecent, is evicted before
    // the new one goes in, so loading a 97th tile leaves 96.
    if (fTiles.size() >= kMaxTiles)
    {
        const uint64_t oldest = fRecent.back();
        fRecent.pop_back();
        fTiles.erase(oldest);
    }
    fRecent.push_front(key);
    const Tile* result = tile.get();
    // Each entry keeps its iterator into fRecent, so Get can move the key to the front without
    // searching the list.
    fTiles[key] = std::make_pair(std::move(tile), fRecent.begin());
    return result;
}

const KitMapTiles::Tile* KitMapTiles::Get(int z, int x, int y)
{
    const uint64_t key = KeyOf(z, x, y);
    auto found = fTiles.find(key);
    if (found != fTiles.end())
    {
        fRecent.erase(found->second.second);
        fRecent.push_front(key);
        found->second.second = fRecent.begin();
        return found->second.first.get();
    }
    // Keys that already failed or are still being fetched answer null without touching the disk.
    if (fMissing.count(key) || fFetching.count(key) || fFolder.empty())
    {
        return nullptr;
    }
    const std::string path = LocalPath(z, x, y);
    if (KitFileManager::FileExistsAtPath(path.c_str()))
    {
        const Tile* tile = Load(key, path);
        if (!tile)
        {
            fMissing.insert(key);
            if (fRemote)
            {
                // A download that is no picture is not kept.
                std::remove(path.c_str());
            }
        }
        return tile;
    }
    if (fRemote)
    {
        Fetch(key, z, x, y);
    }
    else
    {
        fMissing.insert(key);
    }
    return nullptr;
}

void KitMapTiles::Fetch(uint64_t key, int z, int x, int y)
{
    std::string error;
    const std::string folder = Join(Join(fFolder, std::to_string(z)), std::to_string(x));
    if (!KitFileManager::CreateDirectoryAtPath(folder.c_str(), true, error))
    {
        fMissing.insert(key);
        return;
    }
    KitHttpRequest request;
    request.url = ExpandTemplate(fSource, z, x, y);
    request.timeout = 20.0;
    request.responseFile = LocalPath(z, x, y);
    KitHttpClient::Handlers handlers;
    handlers.finished = [this, key](const KitHttpResult& result) {
        fFetching.erase(key);
        // On success nothing is decoded here: the file is on disk, and the change handler prompts
        // a redraw whose next Get loads it.
        if (result.failed || !result.savedToFile)
        {
            // Not tried again while the map lives.
            fMissing.insert(key);
            return;
        }
        if (fChanged)
        {
            fChanged();
        }
    };
    fFetching[key] = 0;
    fFetching[key] = KitHttpClient::Main().Start(request, std::move(handlers));
}

} // namespace Kel
