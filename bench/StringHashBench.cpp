// Property-key lookup: the perfect hash against a general-purpose map over
// the same keys. Keys arrive from Lua as C strings, so the map variant that
// starts from a C string pays for building a std::string as a binding would.
#include "Core/StringHash.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

const char* const kKeys[] = {
    "absolutePosition", "gravityx", "gravityy", "startColorRed", "startColorGreen",
    "startColorBlue", "startColorAlpha", "startColorVarianceRed", "startColorVarianceGreen",
    "startColorVarianceBlue", "startColorVarianceAlpha", "finishColorRed",
    "finishColorGreen", "finishColorBlue", "finishColorAlpha", "finishColorVarianceRed",
    "finishColorVarianceGreen", "finishColorVarianceBlue", "finishColorVarianceAlpha",
    "startParticleSize", "startParticleSizeVariance", "finishParticleSize",
    "finishParticleSizeVariance", "maxRadius", "maxRadiusVariance", "minRadius",
    "minRadiusVariance", "rotatePerSecond", "rotatePerSecondVariance", "rotationStart",
    "rotationStartVariance", "rotationEnd", "rotationEndVariance", "speed", "speedVariance",
    "emissionRateInParticlesPerSeconds", "radialAcceleration", "radialAccelVariance",
    "tangentialAcceleration", "tangentialAccelVariance", "sourcePositionVariancex",
    "sourcePositionVariancey", "angle", "angleVariance", "particleLifespan",
    "particleLifespanVariance", "duration", "maxParticles", "start", "stop", "pause", "state",
    // Keys that the display-object table answers when the emitter's own list does not.
    "x", "y", "alpha", "isVisible", "rotation", "xScale", "yScale", "anchorX",
};
constexpr uint32_t kEmitterKeyCount = 52;
constexpr uint32_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

// Reads that fall through: other tables' keys, near misses, Lua metamethod names.
const char* const kMisses[] = {
    "x", "y", "alpha", "isVisible", "rotation", "xScale", "yScale", "anchorX",
    "removeSelf", "addEventListener", "__index", "_class", "speedVariancE", "angl",
    "durations", "startColorRedX", "maxparticles", "stateX",
};

const Kel::StringHash& EmitterHash()
{
    static const Kel::StringHash hash(nullptr, kKeys, kEmitterKeyCount, kEmitterKeyCount,
                                      12, 14, __FILE__, __LINE__);
    return hash;
}

const std::unordered_map<std::string, int>& EmitterMap()
{
    static const std::unordered_map<std::string, int> map = [] {
        std::unordered_map<std::string, int> m;
        for (uint32_t i = 0; i < kEmitterKeyCount; ++i) { m.emplace(kKeys[i], int(i)); }
        return m;
    }();
    return map;
}

// Hits cycle through all 52 emitter keys; misses through the list above.
template <typename F>
void Run(benchmark::State& state, const char* const* keys, size_t count, F lookup)
{
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(lookup(keys[i]));
        if (++i == count) { i = 0; }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StringHash_Hits(benchmark::State& state)
{
    const Kel::StringHash& hash = EmitterHash();
    Run(state, kKeys, kEmitterKeyCount, [&](const char* k) { return hash.Lookup(k); });
}
BENCHMARK(BM_StringHash_Hits);

void BM_StringHash_Misses(benchmark::State& state)
{
    const Kel::StringHash& hash = EmitterHash();
    Run(state, kMisses, sizeof(kMisses) / sizeof(kMisses[0]),
        [&](const char* k) { return hash.Lookup(k); });
}
BENCHMARK(BM_StringHash_Misses);

int MapFind(const std::unordered_map<std::string, int>& map, const std::string& key)
{
    auto it = map.find(key);
    return it == map.end() ? -1 : it->second;
}

void BM_UnorderedMap_Hits_FromCString(benchmark::State& state)
{
    const auto& map = EmitterMap();
    Run(state, kKeys, kEmitterKeyCount, [&](const char* k) { return MapFind(map, k); });
}
BENCHMARK(BM_UnorderedMap_Hits_FromCString);

void BM_UnorderedMap_Misses_FromCString(benchmark::State& state)
{
    const auto& map = EmitterMap();
    Run(state, kMisses, sizeof(kMisses) / sizeof(kMisses[0]),
        [&](const char* k) { return MapFind(map, k); });
}
BENCHMARK(BM_UnorderedMap_Misses_FromCString);

// The map's best case: the std::string already exists.
void BM_UnorderedMap_Hits_PrebuiltString(benchmark::State& state)
{
    const auto& map = EmitterMap();
    static const std::vector<std::string> keys(kKeys, kKeys + kEmitterKeyCount);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(MapFind(map, keys[i]));
        if (++i == keys.size()) { i = 0; }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMap_Hits_PrebuiltString);

// One table build, as it happens once per key list on first use.
void BM_StringHash_Build(benchmark::State& state)
{
    for (auto _ : state)
    {
        Kel::StringHash hash(nullptr, kKeys, kEmitterKeyCount, kEmitterKeyCount, 12, 14,
                             __FILE__, __LINE__);
        benchmark::DoNotOptimize(hash.GetTableSize());
    }
}
BENCHMARK(BM_StringHash_Build);

} // namespace
