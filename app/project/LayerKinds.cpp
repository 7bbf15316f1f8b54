#include "app/project/LayerKinds.h"
#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include "app/Warnings.h"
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
    const std::string path = ResolvePath(context.folder, RequireString(entry["source"], place));
    auto image = ReadImageAt(path, place);
    ProjectLayer layer;
    layer.kind = "still";
    layer.width = image->width;
    layer.height = image->height;
    layer.frames = [image](A_long, A_u_long) { return image; };
    layer.files = {path};
    return layer;
}

// The numbers from first on (at most SEQUENCE_MAX_FRAMES of them) whose files exist, ascending,
// found by listing the folder the pattern's files are in.
std::vector<long> ExistingFrameNumbers(const SequencePattern& pattern, const std::string& folder, long first,
                                       const JsonPlace& place)
{
    if (pattern.suffix.find('/') != std::string::npos)
        place.Fail("the frame number must be in the file's name, not in a folder's");
    const std::filesystem::path firstPath = ResolvePath(folder, SequenceFileName(pattern, first));
    SequencePattern names = pattern;  // the pattern of the file names alone
    names.prefix = pattern.prefix.substr(pattern.prefix.rfind('/') + 1);
    std::vector<long> numbers;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(firstPath.parent_path(), ec)) {
        const std::string name = item.path().filename().string();
        if (name.size() <= names.prefix.size() + names.suffix.size() || name.rfind(names.prefix, 0) != 0 ||
            name.compare(name.size() - names.suffix.size(), names.suffix.size(), names.suffix) != 0)
            continue;
        const std::string digits = name.substr(names.prefix.size(), name.size() - names.prefix.size() - names.suffix.size());
        const size_t start = digits.find_first_not_of(' ');
        if (start == std::string::npos || digits.size() - start > 9 ||
            digits.find_first_not_of("0123456789", start) != std::string::npos)
            continue;
        const long number = std::stol(digits.substr(start));
        if (number >= first && number - first < SEQUENCE_MAX_FRAMES && SequenceFileName(names, number) == name)
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// "15-59" or "3, 7-9, 12": the numbers from first to last that are not in present (ascending).
std::string MissingNumbers(const std::vector<long>& present)
{
    std::string text;
    for (size_t i = 1; i < present.size(); ++i) {
        const long from = present[i - 1] + 1, to = present[i] - 1;
        if (from > to) continue;
        text += (text.empty() ? "" : ", ") + std::to_string(from) + (to > from ? "-" + std::to_string(to) : "");
    }
    return text;
}

// Decodes frames on demand and keeps the last few. A missing file in the middle shows the
// nearest earlier file, as a sequence shown at its own rate holds each frame until the next.
struct SequenceFiles {
    SequencePattern pattern;
    std::string folder;
    JsonPlace place;
    long firstFrame = 0;
    std::vector<long> numbers;  // the file numbers that exist, ascending; numbers[0] == firstFrame
    long count = 0;             // frames from the first file to the last
    TimeBase base{};
    int width = 0, height = 0;
    std::map<long, std::shared_ptr<const SourceImage>> cache;
    std::mutex cacheLock;  // frames rendered at once on several threads share the cache

    std::string PathOf(long number) const { return ResolvePath(folder, SequenceFileName(pattern, number)); }

    // Frames are decoded outside the lock, so that frames rendered at once decode side by side.
    std::shared_ptr<const SourceImage> Frame(long k)
    {
        const long number = *(std::upper_bound(numbers.begin(), numbers.end(), firstFrame + k) - 1);
        {
            std::lock_guard guard(cacheLock);
            auto found = cache.find(number);
            if (found != cache.end()) return found->second;
        }
        const std::string path = PathOf(number);
        auto image = ReadImageAt(path, place);
        if (image->width != width || image->height != height)
            place.Fail(path + " is " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                       ", expected the sequence's size " + std::to_string(width) + " x " + std::to_string(height));
        std::lock_guard guard(cacheLock);
        if (cache.size() >= SEQUENCE_CACHE_FRAMES && !cache.count(number)) cache.erase(cache.begin());
        return cache.try_emplace(number, image).first->second;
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
    auto first = ReadImageAt(files->PathOf(files->firstFrame), files->place);
    files->width = first->width;
    files->height = first->height;
    files->cache[files->firstFrame] = first;
    files->numbers = ExistingFrameNumbers(pattern, context.folder, files->firstFrame, files->place);
    if (files->numbers.empty() || files->numbers[0] != files->firstFrame) files->numbers.insert(files->numbers.begin(), files->firstFrame);
    files->count = files->numbers.back() - files->firstFrame + 1;
    const std::string missing = MissingNumbers(files->numbers);
    if (!missing.empty())
        Warn(files->place.file + ": " + files->place.key + ": no file for frames " + missing + " of " +
             RequireString(entry["source"], files->place) + "; each shows the nearest earlier frame");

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
    for (long number : files->numbers) layer.files.push_back(files->PathOf(number));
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
    if (entry.contains("width")) width = RequireWhole(entry["width"], context.place.Member("width"), 1, MAX_IMAGE_SIDE);
    if (entry.contains("height")) height = RequireWhole(entry["height"], context.place.Member("height"), 1, MAX_IMAGE_SIDE);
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
