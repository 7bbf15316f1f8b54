// The decoded frames of a sequence or a movie, shared by every render that shows them.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include "app/project/SourceImage.h"

namespace hostapp {

// A frame is decoded once, in the depth asked for, while any render holds it; renders at once
// that ask for the same frame wait for its one decode. Of the frames no render holds, only the
// last DECODED_FRAMES_KEPT asked for stay, for the next frame of the composition to show again.
struct DecodedFrames {
    typedef std::pair<long, PF_PixelFormat> Key;  // frame number, depth
    std::mutex lock;
    std::condition_variable decodedOne;
    std::map<Key, std::weak_ptr<const SourceImage>> held;
    std::set<Key> decoding;
    std::deque<std::shared_ptr<const SourceImage>> recent;  // the last asked for, newest first
};

constexpr size_t DECODED_FRAMES_KEPT = 2;

// Frame number of frames in format, from decode() unless a render holds it already.
std::shared_ptr<const SourceImage> DecodedFrame(DecodedFrames& frames, long number, PF_PixelFormat format,
                                                const std::function<SourceImage()>& decode);

}  // namespace hostapp
