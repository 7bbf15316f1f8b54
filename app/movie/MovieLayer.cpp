// A movie lasts as many frames as it holds, at its own frame rate ("frameRate" in the entry,
// else the file's, else the composition's); outside them it is transparent. A file of one
// frame is held for the whole composition, like a still.
#include "app/movie/MovieLayer.h"
#include <OpenImageIO/imageio.h>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include "app/project/DecodedFrames.h"
#include "app/project/LayerKinds.h"
#include "app/project/SequencePattern.h"
#include "app/project/TimeBase.h"

namespace hostapp {

namespace {

const char* const MOVIE_ENDINGS[] = {".mp4", ".mov", ".m4v", ".avi", ".mkv", ".webm", ".mpg", ".mpeg", ".gif"};
// Bounds the counting below for files whose seeks keep succeeding.
constexpr long MOVIE_MAX_FRAMES = 1000000;

// State of one movie layer, owned jointly by the layer's frames function and its copies, so it
// lives as long as the layer can be asked for frames.
struct MovieFile {
    std::string path;
    long count = 0;
    TimeBase base{};
    DecodedFrames decoded;

    std::shared_ptr<const SourceImage> Frame(long k, PF_PixelFormat format)
    {
        // The lambda reads subimage k of the file; k has to lie within 0 to count - 1, which
        // LoadMovie's frames function checks first.
        return DecodedFrame(decoded, k, format, [&] { return ReadSourceImage(path, format, (int)k); });
    }
};

struct MovieFacts {
    long count;
    double frameRate;  // 0 when the file does not say
};

MovieFacts ReadMovieFacts(const std::string& path, const JsonPlace& place)
{
    RequireRegularFile(path);
    auto in = OIIO::ImageInput::open(path);
    if (!in) place.Fail("cannot read the movie " + path + ": " + OIIO::geterror());
    MovieFacts facts{in->spec().get_int_attribute("oiio:subimages", 0), 0.0};
    // Not every reader states the number of subimages. Then they are counted by seeking: in a file
    // of three, seeking to 1 and 2 works, 3 fails, and the count is 3.
    if (facts.count <= 0) {
        facts.count = 1;
        while (facts.count < MOVIE_MAX_FRAMES && in->seek_subimage((int)facts.count, 0)) ++facts.count;
    }
    // Subimage 0 is named because counting may have left the reader at a later one.
    const OIIO::ImageSpec& first = in->spec(0, 0);
    const OIIO::ParamValue* fps = first.find_attribute("FramesPerSecond");
    if (fps && fps->type() == OIIO::TypeRational) {
        const int* r = static_cast<const int*>(fps->data());
        // 30000/1001 gives about 29.97. A zero denominator leaves the rate at 0, which LoadMovie
        // treats as not given.
        if (r[1] != 0) facts.frameRate = (double)r[0] / (double)r[1];
    } else if (fps) {
        facts.frameRate = first.get_float_attribute("FramesPerSecond", 0.0f);
    }
    return facts;
}

// A numbered pattern ("clip_%04d.gif") is an image sequence, whatever its files hold.
bool IsMovieEntry(const nlohmann::json& entry)
{
    if (!entry.contains("source") || !entry["source"].is_string()) return false;
    const std::string source = entry["source"];
    try {
        if (ParseSequencePattern(source)) return false;
    } catch (const std::invalid_argument&) {
        // Text the pattern parser rejects is not claimed here either.
        return false;
    }
    return IsMovieFileName(source);
}

ProjectLayer LoadMovie(const nlohmann::json& entry, const LayerContext& context)
{
    RejectUnknownKeys(entry, context.place, {"name", "source", "frameRate"});
    const JsonPlace place = context.place.Member("source");
    auto movie = std::make_shared<MovieFile>();
    movie->path = ResolvePath(context.folder, RequireString(entry["source"], place));
    if (!std::filesystem::exists(movie->path)) place.Fail("movie not found: " + movie->path);
    const MovieFacts facts = ReadMovieFacts(movie->path, place);
    // A rate of 0 or outside the range allowed for the entry's own key gives way to the
    // composition's.
    double rate = facts.frameRate >= 0.001 && facts.frameRate <= 1000.0 ? facts.frameRate : context.composition.frameRate;
    if (entry.contains("frameRate")) rate = RequireNumberIn(entry["frameRate"], context.place.Member("frameRate"), 0.001, 1000.0);
    movie->count = facts.count;
    movie->base = TimeBaseFor(rate);
    const ImageSize first = ReadImageSize(movie->path);

    ProjectLayer layer;
    layer.kind = "movie";
    layer.files = {movie->path};
    layer.width = first.width;
    layer.height = first.height;
    if (movie->count > 1)
        layer.sourceDuration = A_Time{(A_long)(movie->count * movie->base.timeStep), movie->base.timeScale};
    layer.frames = [movie](A_long whatTime, A_u_long timeScale,
                           PF_PixelFormat format) -> std::shared_ptr<const SourceImage> {
        if (movie->count == 1) return movie->Frame(0, format);
        const long k = FrameAtTime(movie->base, whatTime, timeScale);
        // Times before the first frame or after the last get no image, which shows as transparent.
        if (k < 0 || k >= movie->count) return nullptr;
        return movie->Frame(k, format);
    };
    return layer;
}

}  // namespace

bool IsMovieFileName(const std::string& source)
{
    std::string ending = std::filesystem::path(source).extension().string();
    // Clip.MOV is matched as .mov. The unsigned char matters because std::tolower is undefined for
    // negative values other than EOF.
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return std::find(std::begin(MOVIE_ENDINGS), std::end(MOVIE_ENDINGS), ending) != std::end(MOVIE_ENDINGS);
}

void RegisterMovieLayerKind()
{
    static std::once_flag once;
    // Calling this again registers nothing more, also from several threads at once.
    std::call_once(once, [] { RegisterLayerKind(LayerKind{"movie", IsMovieEntry, LoadMovie}); });
}

}  // namespace hostapp
