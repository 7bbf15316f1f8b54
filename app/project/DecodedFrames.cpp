/*
 * Shares decoded frames between renders on several threads: a request waits while its frame is
 * being decoded, then tries the weak reference in held, and only then decodes, with the lock
 * released so that other frames can proceed. The weak references keep nothing alive; the renders
 * and the short recent list do.
 */
#include "app/project/DecodedFrames.h"
#include <algorithm>

namespace hostapp {

namespace {

void KeepRecent(DecodedFrames& frames, const std::shared_ptr<const SourceImage>& image)
{
    auto& recent = frames.recent;
    // Removing the image first moves a repeated frame to the front instead of letting it fill two
    // places.
    recent.erase(std::remove(recent.begin(), recent.end(), image), recent.end());
    recent.push_front(image);
    if (recent.size() > DECODED_FRAMES_KEPT) recent.pop_back();
}

void ForgetReleased(DecodedFrames& frames)
{
    for (auto i = frames.held.begin(); i != frames.held.end();) i = i->second.expired() ? frames.held.erase(i) : std::next(i);
}

}  // namespace

std::shared_ptr<const SourceImage> DecodedFrame(DecodedFrames& frames, long number, PF_PixelFormat format,
                                                const std::function<SourceImage()>& decode)
{
    const DecodedFrames::Key key(number, format);
    std::unique_lock guard(frames.lock);
    frames.decodedOne.wait(guard, [&] { return !frames.decoding.count(key); });
    if (auto found = frames.held.find(key); found != frames.held.end())
        if (std::shared_ptr<const SourceImage> image = found->second.lock()) {
            KeepRecent(frames, image);
            return image;
        }
    // Marks the frame as under way before unlocking, so later requests for it wait.
    frames.decoding.insert(key);
    guard.unlock();
    std::shared_ptr<const SourceImage> image;
    try {
        image = std::make_shared<const SourceImage>(decode());
    } catch (...) {
        // A failed decode must clear its mark and wake the waiters, or they would wait for ever;
        // one of them then tries the decode itself.
        guard.lock();
        frames.decoding.erase(key);
        frames.decodedOne.notify_all();
        throw;
    }
    guard.lock();
    frames.decoding.erase(key);
    // Drops entries whose image is gone, so the map does not grow with the length of the movie.
    ForgetReleased(frames);
    frames.held[key] = image;
    KeepRecent(frames, image);
    frames.decodedOne.notify_all();
    return image;
}

}  // namespace hostapp
