// Movie files written by the ffmpeg program: the frames go to it raw on a pipe, so the
// encoders run in their own process and a crash or error there is reported, not shared.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>
#include "AE_Effect.h"

namespace hostapp {

struct MovieFormat {
    const char* name;       // what messages call it: "ProRes 4444"
    const char* muxer;      // the container, as ffmpeg's -f names it
    std::vector<std::string> codec;  // ffmpeg's arguments for the codec
    bool alpha;             // keeps the frames' alpha; otherwise they are laid over a background
    bool evenSize;          // the codec's 4:2:0 colour needs an even width and height
    int crfMost;            // --crf goes from 0 to this; 0: the codec has no --crf
    int crfDefault;
};

// The movie format of a path by its extension (.mov, .mp4, .webm, .gif), or null for a path
// that names no movie.
const MovieFormat* MovieFormatOf(const std::string& path);

struct MovieSettings {
    std::string encoder = "ffmpeg";  // the program, found on the PATH unless it names a path
    int crf = -1;                    // -1: the format's default
};

// Throws std::invalid_argument naming the path and what is expected when the format cannot
// take the frames' size or the --crf asked for; call before rendering.
void CheckMovie(const std::string& path, const MovieFormat& format, const MovieSettings& settings, int width,
                int height);

// An encoder process being fed frames. Destroying one that was not finished stops the encoder
// and leaves the file it was writing to the caller to remove.
struct MovieEncoder {
    MovieEncoder() = default;
    MovieEncoder(const MovieEncoder&) = delete;
    MovieEncoder& operator=(const MovieEncoder&) = delete;
    ~MovieEncoder();

    std::string path;  // the movie's name in messages
    pid_t pid = -1;
    int input = -1;    // the pipe to the encoder's standard input
    FILE* log = nullptr;  // the encoder's messages
    int width = 0, height = 0;
    bool wide = false;  // 16 bits a channel on the pipe, else 8
};

// Starts the encoder writing file (a name whose extension need not match, such as a temporary
// one) in the format, at rate frames per second (a fraction "30000/1001" or a whole number);
// path names the movie in messages. Throws std::runtime_error when the encoder cannot start.
void StartMovie(MovieEncoder& encoder, const std::string& file, const std::string& path, const MovieFormat& format,
                const MovieSettings& settings, int width, int height, const std::string& rate, int depth);
// Sends one frame (alpha, red, green, blue at the depth; straight colour). Throws
// std::runtime_error with the encoder's message when it has stopped.
void AddMovieFrame(MovieEncoder& encoder, const PF_LayerDef& world, int depth);
// Ends the input and waits for the encoder; throws std::runtime_error with its message unless
// it finished the file.
void FinishMovie(MovieEncoder& encoder);

}  // namespace hostapp
