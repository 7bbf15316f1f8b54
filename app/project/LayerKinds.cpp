#include "app/project/LayerKinds.h"
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include "app/project/NullLayer.h"
#include "app/project/SequencePattern.h"
#include "app/project/TimeBase.h"

namespace hostapp {

namespace {

// Frames of a sequence kept decoded at once; a render asks for a few frames at most.
constexpr size_t SEQUENCE_CACHE_FRAMES = 8;
// Sequences longer than this are not counted further.
constexpr long SEQUENCE_MAX_FRAMES = 1000000;

bool HasSource(const nlohmann::json& entry) { return entry.contains("source"); }
bool HasSolid(const nlohmann::json& entry) { return entry.contains("solid"); }

std::shared_ptr<const SourceImage> ReadImageAt(const std::string& path, const JsonPlace& place)
{
    if (!std::filesystem::exists(path)) place.Fail("image not found: " + path);
    return std::make_shared<const SourceImage>(ReadSourceImage(path));
}

ProjectLayer LoadStill(const nlohmann::json& entry, const LayerContext& context)
{
    const JsonPlace place = context.place.Member("source");
    auto image = ReadImageAt(ResolvePath(context.folder, RequireString(entry["source"], place)), place);
    ProjectLayer layer;
    layer.kind = "still";
    layer.width = image->width;
    layer.height = image->height;
    layer.frames = [image](A_long, A_u_long) { return image; };
    return layer;
}

// Decodes frames on demand and keeps the last few.
struct SequenceFiles {
    SequencePattern pattern;
    std::string folder;
    JsonPlace place;
    long firstFrame = 0;
    long count = 0;
    TimeBase base{};
    int width = 0, height = 0;
    std::map<long, std::shared_ptr<const SourceImage>> cache;
    std::mutex cacheLock;  // frames rendered at once on several threads share the cache

    std::string PathOf(long k) const { return ResolvePath(folder, SequenceFileName(pattern, firstFrame + k)); }

    // Frames are decoded outside the lock, so that frames rendered at once decode side by side.
    std::shared_ptr<const SourceImage> Frame(long k)
    {
        {
            std::lock_guard guard(cacheLock);
            auto found = cache.find(k);
            if (found != cache.end()) return found->second;
        }
        const std::string path = PathOf(k);
        auto image = ReadImageAt(path, place);
        if (image->width != width || image->height != height)
            place.Fail(path + " is " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                       ", expected the sequence's size " + std::to_string(width) + " x " + std::to_string(height));
        std::lock_guard guard(cacheLock);
        if (cache.size() >= SEQUENCE_CACHE_FRAMES && !cache.count(k)) cache.erase(cache.begin());
        return cache.try_emplace(k, image).first->second;
    }
};

ProjectLayer LoadSequence(const nlohmann::json& entry, const LayerContext& context, const SequencePattern& pattern)
{
    auto files = std::make_shared<SequenceFiles>();
    files->pattern = pattern;
    files->folder = context.folder;
    files->place = context.place.Member("source");
    double rate = context.composition.frameRate;
    if (entry.contains("frameRate")) rate = RequireNumberIn(entry["frameRate"], context.place.Member("frameRate"), 0.001, 1000.0);
    files->base = TimeBaseFor(rate);
    if (entry.contains("firstFrame"))
        files->firstFrame = RequireWhole(entry["firstFrame"], context.place.Member("firstFrame"), 0, 999999999);
    auto first = ReadImageAt(files->PathOf(0), files->place);
    files->width = first->width;
    files->height = first->height;
    files->cache[0] = first;
    while (files->count < SEQUENCE_MAX_FRAMES && std::filesystem::exists(files->PathOf(files->count))) ++files->count;

    ProjectLayer layer;
    layer.kind = "sequence";
    layer.width = first->width;
    layer.height = first->height;
    layer.sourceDuration = A_Time{(A_long)(files->count * files->base.timeStep), files->base.timeScale};
    layer.frames = [files](A_long whatTime, A_u_long timeScale) -> std::shared_ptr<const SourceImage> {
        const long k = FrameAtTime(files->base, whatTime, timeScale);
        if (k < 0 || k >= files->count) return nullptr;
        return files->Frame(k);
    };
    return layer;
}

ProjectLayer LoadSource(const nlohmann::json& entry, const LayerContext& context)
{
    const JsonPlace place = context.place.Member("source");
    std::optional<SequencePattern> pattern;
    try {
        pattern = ParseSequencePattern(RequireString(entry["source"], place));
    } catch (const std::invalid_argument& bad) {
        place.Fail(bad.what());
    }
    if (pattern) {
        RejectUnknownKeys(entry, context.place, {"name", "source", "frameRate", "firstFrame"});
        return LoadSequence(entry, context, *pattern);
    }
    RejectUnknownKeys(entry, context.place, {"name", "source"});
    return LoadStill(entry, context);
}

ProjectLayer SolidLayer(int width, int height, const float rgba[4])
{
    auto image = std::make_shared<const SourceImage>(SolidImage(width, height, rgba));
    ProjectLayer layer;
    layer.kind = "solid";
    layer.width = width;
    layer.height = height;
    layer.frames = [image](A_long, A_u_long) { return image; };
    return layer;
}

ProjectLayer LoadSolid(const nlohmann::json& entry, const LayerContext& context)
{
    RejectUnknownKeys(entry, context.place, {"name", "solid", "width", "height"});
    const JsonPlace place = context.place.Member("solid");
    const nlohmann::json& colour = RequireArray(entry["solid"], place);
    if (colour.size() != 4) place.Fail("expected [red, green, blue, alpha], got " + Describe(colour));
    float rgba[4];
    for (size_t c = 0; c < 4; ++c) rgba[c] = (float)RequireNumberIn(colour[c], place.Element(c), 0.0, 1.0);
    int width = context.composition.width, height = context.composition.height;
    if (entry.contains("width")) width = RequireWhole(entry["width"], context.place.Member("width"), 1, 30000);
    if (entry.contains("height")) height = RequireWhole(entry["height"], context.place.Member("height"), 1, 30000);
    return SolidLayer(width, height, rgba);
}

std::vector<LayerKind> g_layerKinds = {
    LayerKind{"image", HasSource, LoadSource},
    LayerKind{"solid", HasSolid, LoadSolid},
    LayerKind{"null", IsNullEntry, LoadNullLayer},
};

}  // namespace

std::string ResolvePath(const std::string& folder, const std::string& source)
{
    std::filesystem::path path(source);
    if (path.is_relative()) path = std::filesystem::path(folder) / path;
    return path.lexically_normal().string();
}

void RegisterLayerKind(const LayerKind& kind) { g_layerKinds.push_back(kind); }

const std::vector<LayerKind>& LayerKinds() { return g_layerKinds; }

ProjectLayer TransparentSolid(const Composition& composition)
{
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    return SolidLayer(composition.width, composition.height, clear);
}

}  // namespace hostapp
