/*
 * Turns a project's layer entries into ProjectLayers, through a table of kinds that each pair a
 * test with a loader. Loading checks the entry and reads image sizes, while pixels are decoded
 * later, when the layer's frames function is called with a time and a pixel format. That function
 * shares ownership of the state it needs (StillFile or SequenceFiles), so the state lives as long
 * as a copy of the function does. A "source" entry becomes a sequence if its text parses as a
 * pattern, otherwise a still; solids carry only a size and a colour.
 */
#include "app/project/LayerKinds.h"
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include "app/Warnings.h"
#include "app/project/DecodedFrames.h"
#include "app/project/NullLayer.h"
#include "app/project/SequencePattern.h"
#include "app/project/TimeBase.h"

namespace hostapp {

namespace {

// Sequences longer than this are not counted further.
constexpr long SEQUENCE_MAX_FRAMES = 1000000;

bool HasSource(const nlohmann::json& entry) { return entry.contains("source"); }
bool HasSolid(const nlohmann::json& entry) { return entry.contains("solid"); }

void RequireImageFile(const std::string& path, const JsonPlace& place)
{
    if (!std::filesystem::exists(path)) place.Fail("image not found: " + path);
}

// A still is decoded on first use, in the depth of that render, and kept in the depth last asked for.
struct StillFile {
    std::string path;
    std::mutex lock;  // frames rendered at once wait for the one decode
    std::shared_ptr<const SourceImage> decoded;

    // The lock is held through the decode, so a second caller waits and then gets the same image.
    // The old depth is released before the new decode, which keeps both from being in memory
    // unless a caller still holds the old one. If reading throws, decoded stays empty and the next
    // call tries again.
    std::shared_ptr<const SourceImage> In(PF_PixelFormat format)
    {
        std::lock_guard guard(lock);
        if (!decoded || decoded->format != format) {
            decoded.reset();
            decoded = std::make_shared<const SourceImage>(ReadSourceImage(path, format));
        }
        return decoded;
    }
};

ProjectLayer LoadStill(const nlohmann::json& entry, const LayerContext& context)
{
    const JsonPlace place = context.place.Member("source");
    auto still = std::make_shared<StillFile>();
    still->path = ResolvePath(context.folder, RequireString(entry["source"], place));
    RequireImageFile(still->path, place);
    const ImageSize size = ReadImageSize(still->path);
    ProjectLayer layer;
    layer.kind = "still";
    layer.width = size.width;
    layer.height = size.height;
    // A still looks the same at each time, so only the format matters.
    layer.frames = [still](A_long, A_u_long, PF_PixelFormat format) { return still->In(format); };
    layer.files = {still->path};
    return layer;
}

// The numbers from first on (at most SEQUENCE_MAX_FRAMES of them) whose files exist, ascending,
// found by listing the folder the pattern's files are in.
std::vector<long> ExistingFrameNumbers(const SequencePattern& pattern, const std::string& folder, long first,
                                       const JsonPlace& place)
{
    // Only one folder is listed below, so a number that changes the folder could not be followed.
    if (pattern.suffix.find('/') != std::string::npos)
        place.Fail("the frame number must be in the file's name, not in a folder's");
    // Any number would do here, since the number is in the file name and only the parent folder is
    // used.
    const std::filesystem::path firstPath = ResolvePath(folder, SequenceFileName(pattern, first));
    SequencePattern names = pattern;  // the pattern of the file names alone
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole prefix is kept.
    names.prefix = pattern.prefix.substr(pattern.prefix.rfind('/') + 1);
    std::vector<long> numbers;
    std::error_code ec;
    // With ec a folder that cannot be opened yields no items instead of throwing; LoadSequence
    // then puts the first file back itself.
    for (const auto& item : std::filesystem::directory_iterator(firstPath.parent_path(), ec)) {
        const std::string name = item.path().filename().string();
        // The length test comes first: it leaves at least one character for the number, keeps
        // prefix and suffix from overlapping, and keeps the subtraction in compare from wrapping.
        if (name.size() <= names.prefix.size() + names.suffix.size() || name.rfind(names.prefix, 0) != 0 ||
            name.compare(name.size() - names.suffix.size(), names.suffix.size(), names.suffix) != 0)
            continue;
        const std::string digits = name.substr(names.prefix.size(), name.size() - names.prefix.size() - names.suffix.size());
        const size_t start = digits.find_first_not_of(' ');
        // Leading spaces are allowed as padding. At most nine digits remain, so stol cannot
        // overflow even where long has 32 bits.
        if (start == std::string::npos || digits.size() - start > 9 ||
            digits.find_first_not_of("0123456789", start) != std::string::npos)
            continue;
        const long number = std::stol(digits.substr(start));
        // Writing the number back through the pattern must give the same name. This drops files
        // padded in another way and leaves one name per number, so the list has no duplicates.
        if (number >= first && number - first < SEQUENCE_MAX_FRAMES && SequenceFileName(names, number) == name)
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// "15-59" or "3, 7-9, 12": the numbers from first to last that are not in present (ascending).
std::string MissingNumbers(const std::vector<long>& present)
{
    // Each gap between neighbours becomes one item: for 1, 2, 6, 8 the gaps are 3 to 5 and 7 to 7,
    // giving "3-5, 7".
    std::string text;
    for (size_t i = 1; i < present.size(); ++i) {
        const long from = present[i - 1] + 1, to = present[i] - 1;
        if (from > to) continue;
        text += (text.empty() ? "" : ", ") + std::to_string(from) + (to > from ? "-" + std::to_string(to) : "");
    }
    return text;
}

// Decodes frames on demand. A missing file in the middle shows the nearest earlier file, as a
// sequence shown at its own rate holds each frame until the next.
struct SequenceFiles {
    SequencePattern pattern;
    std::string folder;
    JsonPlace place;
    long firstFrame = 0;
    std::vector<long> numbers;  // the file numbers that exist, ascending; numbers[0] == firstFrame
    long count = 0;             // frames from the first file to the last
    TimeBase base{};
    int width = 0, height = 0;
    DecodedFrames decoded;

    std::string PathOf(long number) const { return ResolvePath(folder, SequenceFileName(pattern, number)); }

    std::shared_ptr<const SourceImage> Frame(long k, PF_PixelFormat format)
    {
        // upper_bound finds the first file after the wanted number, and the one before it is
        // shown. With files 10, 11, 15 and k = 3 the wanted number is 13, so file 11 is used. It
        // needs k >= 0 and numbers[0] == firstFrame; otherwise the step back could leave the
        // vector.
        const long number = *(std::upper_bound(numbers.begin(), numbers.end(), firstFrame + k) - 1);
        // Keyed by the file's number, not by k, so the frames that hold one file ask for the same
        // decoded image.
        return DecodedFrame(decoded, number, format, [&] {
            const std::string path = PathOf(number);
            RequireImageFile(path, place);
            SourceImage image = ReadSourceImage(path, format);
            // The layer's size was taken from the first file alone, so each other file is checked
            // when it is decoded.
            if (image.pixels.world.width != width || image.pixels.world.height != height)
                place.Fail(path + " is " + std::to_string(image.pixels.world.width) + " x " +
                           std::to_string(image.pixels.world.height) + ", expected the sequence's size " +
                           std::to_string(width) + " x " + std::to_string(height));
            return image;
        });
    }
};

ProjectLayer LoadSequence(const nlohmann::json& entry, const LayerContext& context, const SequencePattern& pattern)
{
    auto files = std::make_shared<SequenceFiles>();
    files->pattern = pattern;
    files->folder = context.folder;
    files->place = context.place.Member("source");
    // Without a rate of its own the sequence runs at one file per composition frame.
    double rate = context.composition.frameRate;
    if (entry.contains("frameRate")) rate = RequireNumberIn(entry["frameRate"], context.place.Member("frameRate"), 0.001, 1000.0);
    files->base = TimeBaseFor(rate);
    if (entry.contains("firstFrame"))
        files->firstFrame = RequireWhole(entry["firstFrame"], context.place.Member("firstFrame"), 0, 999999999);
    const std::string firstPath = files->PathOf(files->firstFrame);
    RequireImageFile(firstPath, files->place);
    const ImageSize first = ReadImageSize(firstPath);
    files->width = first.width;
    files->height = first.height;
    files->numbers = ExistingFrameNumbers(pattern, context.folder, files->firstFrame, files->place);
    // The first file is known to exist, yet the listing may lack it, for instance when the folder
    // cannot be opened. Frame and the count below rely on it being at the front.
    if (files->numbers.empty() || files->numbers[0] != files->firstFrame) files->numbers.insert(files->numbers.begin(), files->firstFrame);
    // Gaps count as frames: files 10, 11 and 15 make 6 frames, of which 12 to 14 show file 11.
    files->count = files->numbers.back() - files->firstFrame + 1;
    const std::string missing = MissingNumbers(files->numbers);
    if (!missing.empty())
        Warn(files->place.file + ": " + files->place.key + ": no file for frames " + missing + " of " +
             RequireString(entry["source"], files->place) + "; each shows the nearest earlier frame");

    ProjectLayer layer;
    layer.kind = "sequence";
    layer.width = first.width;
    layer.height = first.height;
    layer.sourceDuration = A_Time{(A_long)(files->count * files->base.timeStep), files->base.timeScale};
    layer.frames = [files](A_long whatTime, A_u_long timeScale,
                           PF_PixelFormat format) -> std::shared_ptr<const SourceImage> {
        const long k = FrameAtTime(files->base, whatTime, timeScale);
        // Before the first frame and after the last the layer has no image, which a null pointer
        // tells the caller.
        if (k < 0 || k >= files->count) return nullptr;
        return files->Frame(k, format);
    };
    for (long number : files->numbers) layer.files.push_back(files->PathOf(number));
    return layer;
}

ProjectLayer LoadSource(const nlohmann::json& entry, const LayerContext& context)
{
    const JsonPlace place = context.place.Member("source");
    std::optional<SequencePattern> pattern;
    // The parser reports a bad pattern as invalid_argument; it is passed on through the place so
    // the message names the entry. A still falls through with no pattern, and there "frameRate"
    // and "firstFrame" are rejected as unknown keys.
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
    ProjectLayer layer;
    layer.kind = "solid";
    layer.width = width;
    layer.height = height;
    layer.solid = SolidColour{rgba[0], rgba[1], rgba[2], rgba[3]};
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
    // Width and height fall back to the composition's separately, so an entry may give just one of
    // them.
    int width = context.composition.width, height = context.composition.height;
    if (entry.contains("width")) width = RequireWhole(entry["width"], context.place.Member("width"), 1, MAX_IMAGE_SIDE);
    if (entry.contains("height")) height = RequireWhole(entry["height"], context.place.Member("height"), 1, MAX_IMAGE_SIDE);
    return SolidLayer(width, height, rgba);
}

// Order matters, since later kinds are tried first. An entry with both "source" and "solid" goes
// to the solid kind, whose key check then refuses "source".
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
    // Normalising works on the text alone and follows no links: folder "shots" and source
    // "../a.png" give "a.png".
    return path.lexically_normal().string();
}

// Adding a kind may move the table's elements, so no reference or iterator into LayerKinds() may
// be kept across this call. There is no lock either; register before loading starts.
void RegisterLayerKind(const LayerKind& kind) { g_layerKinds.push_back(kind); }

const std::vector<LayerKind>& LayerKinds() { return g_layerKinds; }

ProjectLayer TransparentSolid(const Composition& composition)
{
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    return SolidLayer(composition.width, composition.height, clear);
}

}  // namespace hostapp
