#pragma once
// Video files of the shown pictures, through FFmpeg's libraries. The container and the codec come
// from the file's extension. Each frame starts at its own time on the run's clock and lasts until
// the next one starts; a container that keeps coarser times than the frames' gets each start at
// its nearest tick, so the length of the whole stays that of the run.
//
// The file is written as FILE.part, created exclusively and never through a link, and renamed to
// FILE only when it is complete: a failure or an abandoned writer leaves neither.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace host {

enum class VideoFormat : uint8_t {
    WebM,   // VP9, 4:2:0
    Mp4,    // H.264, 4:2:0, its index first (for browsers)
    Gif,    // 256 colours a frame, exact: a frame must have no more
    Apng,   // 24-bit colour, exact
    WebP,   // animated, lossy
};

// The format of the path's extension (letters in either case), or nothing.
std::optional<VideoFormat> videoFormatOfPath(const std::string& path);
const char* videoFormatName(VideoFormat format);
// The extensions known, for messages: ".webm, .mp4, .gif, .apng, .webp".
const char* videoExtensions();

// Whether every frame must hold 256 colours or fewer (so scaling must not mix display pixels).
bool videoFormatHasPalette(VideoFormat format);

// A frame size "WxH": even numbers from 64 to 7680 in the proportion 4:3. False with the reason.
bool parseVideoSize(const std::string& text, int& width, int& height, std::string& error);

// The shortest step between frame times that the format keeps, in nanoseconds (0: fine enough
// for any rate a display has).
uint64_t videoTimeStepNs(VideoFormat format);

// One line saying how the format times frames of the given rate, when it cannot keep that rate
// exactly; empty when it can.
std::string videoRateNote(VideoFormat format, double frameRateHz);

class VideoWriter {
public:
    // Claims path + ".part". Nothing on failure, with a message naming the extension or the folder
    // at fault.
    static std::unique_ptr<VideoWriter> create(const std::string& path, std::string& error);
    ~VideoWriter();   // removes FILE.part unless finish() succeeded
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    VideoFormat format() const;
    const std::string& path() const;

    // Sets up the encoder for frames of width x height (even) at about frameRateHz; before the
    // first frame.
    bool start(int width, int height, double frameRateHz, std::string& error);
    // One frame, width x height pixels 0x00RRGGBB row after row, shown from timeNs on (the first
    // frame's time is the video's start; each later one must be later).
    bool addFrame(const uint32_t* rgb, uint64_t timeNs, std::string& error);
    // The last frame ends at endNs; the file is completed and renamed to its name.
    bool finish(uint64_t endNs, std::string& error);
    // Removes FILE.part; the writer does nothing more.
    void abandon();

    uint32_t framesWritten() const;

    struct State;

private:
    explicit VideoWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// "frames done of total, seconds left" on standard error when it is a terminal, rewritten in place;
// with everyStep, a line at a time wherever standard error goes (for a program that reads it).
class VideoProgress {
public:
    explicit VideoProgress(std::string label, bool everyStep = false);
    // The text of the line: "walk.webm: 120 of 4205 frames, 35 s left".
    static std::string text(const std::string& label, uint32_t done, uint32_t total, double secondsSoFar);
    void update(uint32_t done, uint32_t total);
    // Ends the line (when one was shown).
    void done();

private:
    std::string label_;
    bool terminal_ = false;
    bool everyStep_ = false;
    bool shown_ = false;
    uint64_t startNs_ = 0;
    uint64_t lastNs_ = 0;
};

}   // namespace host
