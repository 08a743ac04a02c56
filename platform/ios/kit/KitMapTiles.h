// Kel::KitMapTiles: the square 256-pixel Web Mercator tiles (zoom z, column
// x, row y from the top left) of a map, from a tile source: a folder of the
// game holding z/x/y.png, or an http(s) URL template with {z}, {x} and {y}.
// Downloaded tiles are kept in a folder of the caches folder (one per
// source) and read from there first, so tiles once seen show without the
// server. URLs are never logged: they may carry a key.
//
// Decoded tiles are kept in memory (the most recent ones). A tile that is
// not there yet answers null; when its download lands the change handler
// runs (on the main run loop), so that the map can draw again.
#ifndef KEL_PLATFORM_IOS_KIT_KITMAPTILES_H
#define KEL_PLATFORM_IOS_KIT_KITMAPTILES_H

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kel {

class KitMapTiles
{
public:
    struct Tile
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba; // rows top down, width * 4 bytes each
    };

    // source: a URL template (http:// or https://) or a folder, relative to
    // the resource folder unless absolute; cacheFolder: where downloaded
    // tiles go (a subfolder per source is made in it).
    KitMapTiles(const std::string& source, const std::string& resourceFolder, const std::string& cacheFolder);
    ~KitMapTiles();
    KitMapTiles(const KitMapTiles&) = delete;
    KitMapTiles& operator=(const KitMapTiles&) = delete;

    bool IsRemote() const { return fRemote; }
    void SetChangeHandler(std::function<void()> handler) { fChanged = std::move(handler); }

    // The tile, null when it is missing or still on its way (then fetched).
    const Tile* Get(int z, int x, int y);

    // The URL of a tile of a template.
    static std::string ExpandTemplate(const std::string& urlTemplate, int z, int x, int y);

private:
    std::string LocalPath(int z, int x, int y) const;
    const Tile* Load(uint64_t key, const std::string& path);
    void Fetch(uint64_t key, int z, int x, int y);

    std::string fSource;
    bool fRemote;
    std::string fFolder; // the tile folder, or the cache folder of a remote source
    std::map<uint64_t, std::pair<std::unique_ptr<Tile>, std::list<uint64_t>::iterator>> fTiles;
    std::list<uint64_t> fRecent; // most recent first
    std::set<uint64_t> fMissing;  // unreadable or failed: not tried again
    std::map<uint64_t, uint64_t> fFetching; // tile -> transfer
    std::function<void()> fChanged;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITMAPTILES_H
