// Movie files written by the ffmpeg program, fed raw frames on a pipe.
#include "app/output/MovieFile.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include "app/output/OutputFile.h"

extern char** environ;

namespace hostapp {

namespace {

// The last two numbers are the highest --crf and the default one; a highest of 0 means that the
// format takes none.
const MovieFormat FORMAT_MOV{"ProRes 4444", "mov", {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"},
                             true, false, 0, 0};
// Pixel format yuv420p stores colour at half width and half height, hence the demand for even
// sizes. The faststart flag puts the index at the front, so playback can begin before the whole
// file has loaded.
const MovieFormat FORMAT_MP4{"H.264", "mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart"},
                             false, true, 51, 18};
// For this encoder a bit rate of 0 lets the CRF value alone set the quality.
const MovieFormat FORMAT_WEBM{"VP9", "webm", {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-b:v", "0", "-row-mt", "1"},
                              true, false, 63, 30};
// One palette for the whole movie, built from every frame.
const MovieFormat FORMAT_GIF{"GIF", "gif", {"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse"}, false, false, 0, 0};

// The encoder's last messages, for an error.
std::string LogTail(FILE* log)
{
    // Keeps at most the last 2000 bytes. A log that is absent or cannot be read gives an empty
    // text, so the error is still reported without it.
    if (!log || std::fseek(log, 0, SEEK_END) != 0) return "";
    const long size = std::ftell(log);
    const long start = size > 2000 ? size - 2000 : 0;
    std::string text((size_t)(size - start), '\0');
    std::fseek(log, start, SEEK_SET);
    text.resize(std::fread(text.data(), 1, text.size(), log));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Call this after Reap, so that the encoder has written its last messages.
std::runtime_error EncoderFailed(MovieEncoder& encoder, const std::string& how)
{
    const std::string said = LogTail(encoder.log);
    return std::runtime_error("cannot write '" + encoder.path + "': the encoder " + how +
                              (said.empty() ? "" : ":\n" + said));
}

// Waits for the encoder; the status as waitpid gives it.
int Reap(MovieEncoder& encoder)
{
    int status = 0;
    while (waitpid(encoder.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Marks the process as gone, so the destructor does not signal a number the system may have
    // given to another process.
    encoder.pid = -1;
    return status;
}

void CloseInput(MovieEncoder& encoder)
{
    if (encoder.input >= 0) close(encoder.input);
    // The -1 makes a second call harmless, as when the destructor runs after FinishMovie.
    encoder.input = -1;
}

// Writes all bytes; false when the encoder has closed its end. SIGPIPE is held back meanwhile,
// so a stopped encoder is an error to report, not the end of this process.
bool WriteAll(int fd, const char* data, size_t size)
{
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocks the signal for this thread only, and the old mask is put back at the end.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    bool written = true;
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        // A signal interrupted the call before it wrote anything, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            const timespec now{0, 0};
            // The failed write left a SIGPIPE pending, which would strike once the mask is
            // restored. This takes it away, and the zero timeout keeps it from waiting.
            if (errno == EPIPE) sigtimedwait(&pipeSignal, nullptr, &now);
            break;
        }
        // A pipe may accept only part of the data, so the loop goes on with the rest.
        data += n;
        size -= (size_t)n;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}

std::vector<std::string> EncoderArguments(const std::string& file, const MovieFormat& format,
                                          const MovieSettings& settings, int width, int height,
                                          const std::string& rate, bool wide)
{
    // Raw frames carry no header, so their layout, size and rate must be told. Those options stand
    // before -i because ffmpeg applies them to the input; the codec's come after it and apply to
    // the output.
    std::vector<std::string> args{settings.encoder, "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt",
                                  wide ? "rgba64le" : "rgba", "-video_size",
                                  std::to_string(width) + "x" + std::to_string(height), "-framerate", rate,
                                  "-i", "pipe:0"};
    args.insert(args.end(), format.codec.begin(), format.codec.end());
    // A negative crf means that none was given, and the format's default is used.
    if (format.crfMost > 0)
        args.insert(args.end(), {"-crf", std::to_string(settings.crf >= 0 ? settings.crf : format.crfDefault)});
    // The muxer is named outright, so the choice does not hang on the ending of file, which may
    // differ from the path shown in errors.
    args.insert(args.end(), {"-f", format.muxer, "-y", file});
    return args;
}

}  // namespace

// The result points to a constant that lives as long as the program; any other extension gives
// nullptr.
const MovieFormat* MovieFormatOf(const std::string& path)
{
    const std::string ext = LowerExtension(path);
    if (ext == ".mov") return &FORMAT_MOV;
    if (ext == ".mp4") return &FORMAT_MP4;
    if (ext == ".webm") return &FORMAT_WEBM;
    if (ext == ".gif") return &FORMAT_GIF;
    return nullptr;
}

void CheckMovie(const std::string& path, const MovieFormat& format, const MovieSettings& settings, int width,
                int height)
{
    if (format.evenSize && (width % 2 || height % 2))
        throw std::invalid_argument("cannot write '" + path + "': " + format.name +
                                    " needs an even width and height, and the frames are " + std::to_string(width) +
                                    "x" + std::to_string(height) + "; choose another --downsample or format");
    // Comes before the range check, so a format without CRF says so instead of offering a range
    // from 0 to 0.
    if (settings.crf >= 0 && format.crfMost == 0)
        throw std::invalid_argument("cannot write '" + path + "': " + format.name + " takes no --crf");
    if (settings.crf > format.crfMost)
        throw std::invalid_argument("cannot write '" + path + "': " + format.name + " takes --crf from 0 to " +
                                    std::to_string(format.crfMost) + ", not " + std::to_string(settings.crf));
}

MovieEncoder::~MovieEncoder()
{
    CloseInput(*this);
    // The process is still set only if the movie was not finished or given up by a failed write,
    // so the encoder is killed rather than waited for.
    if (pid > 0) {
        kill(pid, SIGKILL);
        Reap(*this);
    }
    if (log) std::fclose(log);
}

void StartMovie(MovieEncoder& encoder, const std::string& file, const std::string& path, const MovieFormat& format,
                const MovieSettings& settings, int width, int height, const std::string& rate, int depth)
{
    encoder.path = path;
    encoder.width = width;
    encoder.height = height;
    encoder.wide = depth > 8;
    encoder.log = std::tmpfile();
    int pipeEnds[2];
    // Close-on-exec keeps the pipe's write end out of the encoder. If it held a copy, it would not
    // see the end of its input when this side closes.
    if (!encoder.log || pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
    // Stored at once, so the destructor closes it if a later step throws.
    encoder.input = pipeEnds[1];

    std::vector<std::string> args = EncoderArguments(file, format, settings, width, height, rate, encoder.wide);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the encoder
    // has been started.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end becomes the encoder's standard input, and both its output streams go to the
    // log. The copies made here do not carry the close-on-exec flag.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(encoder.log), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(encoder.log), 2);
    const int failed = posix_spawnp(&encoder.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this end left open here, writing to an encoder that has exited would fill the pipe and
    // block instead of failing.
    close(pipeEnds[0]);
    // posix_spawnp returns the error number itself, so it is read from failed and not from errno.
    if (failed) {
        encoder.pid = -1;
        throw std::runtime_error("cannot write '" + path + "': cannot start the encoder '" + settings.encoder +
                                 "': " + std::strerror(failed) + " (tools/setup.sh installs ffmpeg)");
    }
}

void AddMovieFrame(MovieEncoder& encoder, const PF_LayerDef& world, int depth)
{
    // The encoder cuts the stream into frames by byte count alone, so one frame of another size
    // would shift all that follow.
    if (world.width != encoder.width || world.height != encoder.height)
        throw std::logic_error("a frame of another size than the movie's");
    bool sent = false;
    // The bytes must match the pixel format named at the start: 8 per pixel when wide, otherwise
    // 4.
    if (encoder.wide) {
        const std::vector<uint16_t> rgba = WorldToRgba16(world, depth);
        sent = WriteAll(encoder.input, reinterpret_cast<const char*>(rgba.data()), rgba.size() * sizeof(uint16_t));
    } else {
        const std::vector<uint8_t> rgba = WorldToRgba8(world);
        sent = WriteAll(encoder.input, reinterpret_cast<const char*>(rgba.data()), rgba.size());
    }
    if (!sent) {
        // The encoder is reaped before the error is built, which completes the log and leaves the
        // destructor nothing to kill.
        CloseInput(encoder);
        Reap(encoder);
        throw EncoderFailed(encoder, "stopped before the last frame");
    }
}

void FinishMovie(MovieEncoder& encoder)
{
    // Closing the pipe tells the encoder that the last frame has come. Waiting first would hang,
    // as it would still be waiting for more input.
    CloseInput(encoder);
    const int status = Reap(encoder);
    // Only a normal exit with status 0 counts as a written movie; a signal or another status is
    // reported with the log's tail.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    throw EncoderFailed(encoder, WIFEXITED(status) ? "failed with status " + std::to_string(WEXITSTATUS(status))
                                                   : "was stopped by signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace hostapp
