/*
 * Turns a run's pictures into a video file through FFmpeg, one frame behind: a converted frame is
 * held in State until the next frame's time, or the end, tells its length. Calls go create, start,
 * addFrame for each picture, then finish; abandon gives the file up. addFrame and finish pass the
 * held frame through sendPending to the encoder, and drain moves the packets it gives back into
 * the container, which writes through State's descriptor. Pixel layouts and time steps come from
 * the kFormats table. VideoProgress stands apart and reports on standard error.
 */
#include "host/video/video_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "host/shared/clock.h"
#include "support/output_file.h"

namespace host {

namespace {

// The encoder and muxer are looked up by name at run time, so an FFmpeg built without one fails in
// start and not at compile time.
struct FormatInfo {
    VideoFormat format;
    const char* extension;
    const char* name;
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixels;
    AVRational timeBase;   // the container's tick (APNG keeps a frame's length as a fraction of 16-bit terms)
    int stepTicks;         // the shortest frame players show as written, in ticks
};

// clang-format off
constexpr std::array<FormatInfo, 5> kFormats{{
    {VideoFormat::WebM, ".webm", "WebM", "webm", "libvpx-vp9",   AV_PIX_FMT_YUV420P, {1, 1000},  1},
    {VideoFormat::Mp4,  ".mp4",  "MP4",  "mp4",  "libx264",      AV_PIX_FMT_YUV420P, {1, 90000}, 1},
    // Browsers and FFmpeg show a GIF frame of 0 or 10 ms for 100 ms: 20 ms is the shortest.
    {VideoFormat::Gif,  ".gif",  "GIF",  "gif",  "gif",          AV_PIX_FMT_PAL8,    {1, 100},   2},
    {VideoFormat::Apng, ".apng", "APNG", "apng", "apng",         AV_PIX_FMT_RGB24,   {1, 60000}, 1},
    {VideoFormat::WebP, ".webp", "WebP", "webp", "libwebp_anim", AV_PIX_FMT_RGB32,   {1, 1000},  1},
}};
// clang-format on

const FormatInfo& info(VideoFormat format)
{
    // The format's value is the row number, so kFormats must keep the order of the VideoFormat
    // enumerators.
    return kFormats[static_cast<size_t>(format)];
}

std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The start of the format's step nearest to t nanoseconds, in the container's ticks.
int64_t ticksOf(uint64_t t, const FormatInfo& f)
{
    const int64_t step = f.stepTicks;
    // Rounds to whole steps, then scales back to ticks. For GIF, with 2 ticks of 10 ms to a step,
    // 14285714 ns is 0.71 steps, rounds to 1 and gives tick 2; 42857143 ns is 2.14 steps and gives
    // tick 4.
    return step * av_rescale_rnd(static_cast<int64_t>(t), f.timeBase.den,
                                 static_cast<int64_t>(f.timeBase.num) * 1000000000 * step, AV_ROUND_NEAR_INF);
}

// The folder a path is in, for messages: "." for a bare name.
std::string folderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// Write and seek over a file descriptor that we opened ourselves.
int writeToFd(void* opaque, uint8_t* data, int size)
{
    const int fd = *static_cast<int*>(opaque);
    int left = size;
    // A write may take only part of the data, so the loop goes on from where it stopped; a write
    // interrupted by a signal is repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return AVERROR(errno);
        }
        data += n;
        left -= static_cast<int>(n);
    }
    return size;
}

int64_t seekFd(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    // FFmpeg asks for the file's size through this same callback; the answer must not move the
    // file position.
    if (whence == AVSEEK_SIZE) {
        struct stat st { };
        return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// Colour to palette index for one frame, 256 entries at most.
class PaletteMap {
public:
    // Needed before the first colour too: the keys start as zeros, which means black and not
    // empty, so a search for another colour would not end. Old palette_ entries stay; used_ says
    // how many count.
    void clear()
    {
        used_ = 0;
        keys_.fill(kEmpty);
    }
    // The colour's index, a new one if needed; -1 when the palette is full.
    int indexOf(uint32_t colour)
    {
        // Multiplying spreads similar colours apart, and the top 10 bits pick one of 1024 slots. A
        // slot held by another colour sends the search on to the next. With 256 colours at most,
        // empty slots remain, so the search ends.
        size_t slot = (colour * 2654435761u) >> (32 - kBits);
        for (;;) {
            if (keys_[slot] == colour) {
                return values_[slot];
            }
            if (keys_[slot] == kEmpty) {
                if (used_ == 256) {
                    return -1;
                }
                keys_[slot] = colour;
                values_[slot] = static_cast<uint8_t>(used_);
                palette_[used_] = 0xFF000000u | colour;
                return used_++;
            }
            slot = (slot + 1) & (kSlots - 1);
        }
    }
    const uint32_t* palette() const { return palette_.data(); }
    int used() const { return used_; }

private:
    static constexpr int kBits = 10;
    static constexpr size_t kSlots = size_t{1} << kBits;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;   // no 0x00RRGGBB colour has its top byte set
    std::array<uint32_t, kSlots> keys_{};
    std::array<uint8_t, kSlots> values_{};
    std::array<uint32_t, 256> palette_{};
    int used_ = 0;
};

}   // namespace

// Lives on the heap and stays at one address, which matters because the I/O context keeps a
// pointer to fd.
struct VideoWriter::State {
    VideoFormat format = VideoFormat::WebM;
    std::string path;
    OutputFile file;   // never through a link, nor over what is not a file; removed unless finished
    int fd = -1;       // the file's descriptor, which the muxer writes through
    bool started = false;
    bool finished = false;
    bool headerWritten = false;
    int width = 0;
    int height = 0;

    AVFormatContext* container = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* toYuv = nullptr;
    AVFrame* pending = nullptr;   // converted, waiting for the next frame's time to know its length
    AVPacket* packet = nullptr;
    PaletteMap paletteMap;

    // The held frame's start in encoder ticks; -1 means that no frame has come yet, which is how
    // addFrame knows to set firstNs.
    int64_t pendingPts = -1;
    uint64_t firstNs = 0;
    uint32_t frames = 0;
    std::map<int64_t, int64_t> durations;   // by pts, for the packets as the encoder lets them out

    ~State()
    {
        sws_freeContext(toYuv);
        av_frame_free(&pending);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        // The I/O context is detached first because it is freed by hand below. Its buffer is taken
        // from io->buffer, since FFmpeg may have replaced the one allocated in start.
        if (container != nullptr) {
            container->pb = nullptr;
            avformat_free_context(container);
        }
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    bool fail(std::string& error, const std::string& what)
    {
        error = path + ": " + what;
        return false;
    }

    // Packets the encoder has ready, into the container.
    bool drain(std::string& error)
    {
        // One frame in need not mean one packet out: the encoder may hold frames back. EAGAIN
        // means that it wants more input, EOF that a flush has emptied it.
        for (;;) {
            const int got = avcodec_receive_packet(encoder, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return true;
            }
            if (got < 0) {
                return fail(error, "encoding: " + ffmpegError(got));
            }
            // The map is keyed in the encoder's ticks, so the lookup must come before the
            // rescaling changes the pts. Dropping used entries keeps the map small.
            const auto length = durations.find(packet->pts);
            if (length != durations.end()) {
                packet->duration = length->second;
                durations.erase(length);
            }
            // Writing the header may have given the stream another time base than the one asked
            // for, so times are converted to the one it has now.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready to receive
            // the next.
            const int written = av_interleaved_write_frame(container, packet);
            if (written < 0) {
                return fail(error, "writing: " + ffmpegError(written));
            }
        }
    }

    // The pending frame, now that it is known to last until the tick `until`.
    bool sendPending(int64_t until, std::string& error)
    {
        const int64_t length = std::max<int64_t>(1, until - pendingPts);
        pending->pts = pendingPts;
        pending->pkt_duration = length;
        // Stored before the send, because the drain at the end may already get this frame's
        // packet.
        durations[pendingPts] = length;
        const int sent = avcodec_send_frame(encoder, pending);
        if (sent < 0) {
            return fail(error, "encoding: " + ffmpegError(sent));
        }
        ++frames;
        return drain(error);
    }

    // Overwrites the held picture but not pendingPts or the count, which lets addFrame swap the
    // picture of a step.
    bool convert(const uint32_t* rgb, std::string& error)
    {
        // The encoder may still share the buffer of a frame sent earlier; in that case this makes
        // a separate one, so a picture still being encoded does not change.
        const int made = av_frame_make_writable(pending);
        if (made < 0) {
            return fail(error, ffmpegError(made));
        }
        const size_t w = static_cast<size_t>(width);
        switch (info(format).pixels) {
        case AV_PIX_FMT_YUV420P: {
            const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(rgb)};
            const int stride[1] = {width * 4};
            sws_scale(toYuv, source, stride, 0, height, pending->data, pending->linesize);
            return true;
        }
        case AV_PIX_FMT_RGB24:
            for (int y = 0; y < height; ++y) {
                uint8_t* row = pending->data[0] + static_cast<ptrdiff_t>(y) * pending->linesize[0];
                const uint32_t* in = rgb + y * w;
                for (size_t x = 0; x < w; ++x) {
                    row[3 * x] = static_cast<uint8_t>(in[x] >> 16);
                    row[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
                    row[3 * x + 2] = static_cast<uint8_t>(in[x]);
                }
            }
            return true;
        case AV_PIX_FMT_RGB32:
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(pending->data[0] +
                                                        static_cast<ptrdiff_t>(y) * pending->linesize[0]);
                const uint32_t* in = rgb + y * w;
                for (size_t x = 0; x < w; ++x) {
                    // The source's top byte is zero, which would read as transparent, so it is set
                    // to opaque.
                    row[x] = 0xFF000000u | in[x];
                }
            }
            return true;
        case AV_PIX_FMT_PAL8: {
            paletteMap.clear();
            for (int y = 0; y < height; ++y) {
                uint8_t* row = pending->data[0] + static_cast<ptrdiff_t>(y) * pending->linesize[0];
                const uint32_t* in = rgb + y * w;
                // A run of equal pixels costs one lookup. The start value matches no 0x00RRGGBB
                // pixel, so the first pixel of each row is looked up.
                uint32_t last = 0xFFFFFFFFu;
                int lastIndex = 0;
                for (size_t x = 0; x < w; ++x) {
                    if (in[x] != last) {
                        last = in[x] & 0x00FFFFFFu;
                        lastIndex = paletteMap.indexOf(last);
                        if (lastIndex < 0) {
                            return fail(error, "frame " + std::to_string(frames) +
                                                   " has more than 256 colours, more than a GIF frame holds");
                        }
                    }
                    row[x] = static_cast<uint8_t>(lastIndex);
                }
            }
            // In a PAL8 frame data[1] holds 256 palette entries. Filling them with opaque black
            // first leaves nothing of an earlier frame's colours.
            auto* palette = reinterpret_cast<uint32_t*>(pending->data[1]);
            std::fill(palette, palette + 256, 0xFF000000u);
            std::copy(paletteMap.palette(), paletteMap.palette() + paletteMap.used(), palette);
            return true;
        }
        default: return fail(error, "no conversion to the encoder's pixels");
        }
    }
};

std::optional<VideoFormat> videoFormatOfPath(const std::string& path)
{
    // Compared in lower case, so "walk.GIF" counts as ".gif". A file named just ".gif" has no
    // extension by the library's rules and yields nothing.
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const FormatInfo& f : kFormats) {
        if (extension == f.extension) {
            return f.format;
        }
    }
    return std::nullopt;
}

const char* videoFormatName(VideoFormat format)
{
    return info(format).name;
}

const char* videoExtensions()
{
    // Written out by hand, so it must change together with kFormats.
    return ".webm, .mp4, .gif, .apng, .webp";
}

bool videoFormatHasPalette(VideoFormat format)
{
    return info(format).pixels == AV_PIX_FMT_PAL8;
}

bool parseVideoSize(const std::string& text, int& width, int& height, std::string& error)
{
    int w = 0;
    int h = 0;
    char tail = 0;
    // The %c catches whatever follows the height: "960x720p" fills three fields and is refused.
    // Signs and spaces are looked for apart, because %d would accept "+960x720" or "960x 720".
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 ||
        text.find_first_of("+- ") != std::string::npos) {
        error = "'" + text + "' is not a size WxH (such as 960x720)";
        return false;
    }
    if (w < 64 || w > 7680 || h < 48 || h > 5760 || w % 2 != 0 || h % 2 != 0) {
        error = "'" + text + "': width and height must be even, from 64x48 to 7680x5760";
        return false;
    }
    // Cross-multiplied to avoid rounding: for 960x720 both sides are 2880.
    if (static_cast<int64_t>(w) * 3 != static_cast<int64_t>(h) * 4) {
        error = "'" + text + "' is not 4:3 (the display's shape), such as 640x480, 960x720 or 1280x960";
        return false;
    }
    width = w;
    height = h;
    return true;
}

uint64_t videoTimeStepNs(VideoFormat format)
{
    const FormatInfo& f = info(format);
    // WebM and WebP give 1000000 ns, and GIF, with 2 ticks of 10 ms, 20000000 ns. The ticks of MP4
    // and APNG, 1/90000 and 1/60000 s, count as fine enough.
    return f.timeBase.den >= 10000
               ? 0
               : static_cast<uint64_t>(1000000000LL * f.timeBase.num * f.stepTicks / f.timeBase.den);
}

std::string videoRateNote(VideoFormat format, double frameRateHz)
{
    const uint64_t step = videoTimeStepNs(format);
    if (step == 0 || frameRateHz <= 0) {
        return {};
    }
    const double periodNs = 1e9 / frameRateHz;
    // How many steps a frame lasts. At 70 Hz it is 14.29 for WebM, so frames last 14 or 15 ms; for
    // GIF it is 0.71, so some frames share a step and the first message applies. At 50 Hz GIF gets
    // exactly 1 and the note is empty.
    const double ticks = periodNs / static_cast<double>(step);
    if (std::fabs(ticks - std::round(ticks)) < 1e-6) {
        return {};
    }
    const auto shortTicks = static_cast<uint64_t>(std::floor(ticks));
    char text[200];
    if (shortTicks == 0) {
        std::snprintf(
            text, sizeof text,
            "%s keeps frame times in steps of %g ms, longer than a frame at %.2f Hz: each step shows "
            "the last frame that starts nearest it (%g Hz)",
            info(format).name, static_cast<double>(step) / 1e6, frameRateHz, 1e9 / static_cast<double>(step));
    } else {
        std::snprintf(text, sizeof text,
                      "%s keeps frame times in steps of %g ms, not %.2f Hz: each frame starts at the nearest "
                      "step (%g or %g ms a frame, %.2f Hz over the whole)",
                      info(format).name, static_cast<double>(step) / 1e6, frameRateHz,
                      static_cast<double>(shortTicks * step) / 1e6,
                      static_cast<double>((shortTicks + 1) * step) / 1e6, frameRateHz);
    }
    return text;
}

// Checks the name before opening a file, so a bad extension or a folder leaves nothing behind. The
// encoder is first looked up in start, which may still fail for a format accepted here.
std::unique_ptr<VideoWriter> VideoWriter::create(const std::string& path, std::string& error)
{
    const std::optional<VideoFormat> format = videoFormatOfPath(path);
    if (!format) {
        const std::string extension = std::filesystem::path(path).extension().string();
        error = path + ": " + (extension.empty() ? "no extension" : "unknown extension " + extension) +
                " (a video is one of " + videoExtensions() + ")";
        return nullptr;
    }
    struct stat st { };
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = path + ": is a folder";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->format = *format;
    state->path = path;
    // PATH.part, or beside it when that name is taken (another run's, a link planted there).
    std::string reason;
    if (!state->file.open(path, reason)) {
        // With an error number the system refused the file, which is reported against the folder;
        // without one, OutputFile's own reason is passed on.
        error = state->file.errorNumber() != 0 ? "cannot write in folder " + folderOf(path) + ": " +
                                                     std::strerror(state->file.errorNumber())
                                               : path + ": " + reason;
        return nullptr;
    }
    state->fd = state->file.descriptor();
    return std::unique_ptr<VideoWriter>(new VideoWriter(std::move(state)));
}

VideoWriter::VideoWriter(std::unique_ptr<State> state) : state_(std::move(state)) { }

VideoWriter::~VideoWriter() = default;

VideoFormat VideoWriter::format() const
{
    return state_->format;
}

const std::string& VideoWriter::path() const
{
    return state_->path;
}

uint32_t VideoWriter::framesWritten() const
{
    return state_->frames;
}

bool VideoWriter::start(int width, int height, double frameRateHz, std::string& error)
{
    State& s = *state_;
    const FormatInfo& f = info(s.format);
    if (s.started || s.finished || s.fd < 0) {
        return s.fail(error, "the video was started already");
    }
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) {
        return s.fail(error,
                      "frame size " + std::to_string(width) + "x" + std::to_string(height) + " is not even");
    }
    // Set before the steps that can fail, so a start that failed half-way cannot be tried again on
    // this writer; what it allocated is freed with State.
    s.started = true;
    // The encoders' reports of their settings are not the user's business; errors still are.
    av_log_set_level(AV_LOG_ERROR);
    s.width = width;
    s.height = height;

    const AVCodec* codec = avcodec_find_encoder_by_name(f.encoder);
    if (codec == nullptr) {
        return s.fail(error, std::string("this FFmpeg has no ") + f.encoder + " encoder");
    }
    int got = avformat_alloc_output_context2(&s.container, nullptr, f.muxer, nullptr);
    if (got < 0 || s.container == nullptr) {
        return s.fail(error, std::string("this FFmpeg has no ") + f.muxer + " muxer");
    }
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    s.io = avio_alloc_context(buffer, kBuffer, 1, &s.fd, nullptr, writeToFd, seekFd);
    if (s.io == nullptr) {
        av_free(buffer);
        return s.fail(error, "out of memory");
    }
    s.container->pb = s.io;
    s.container->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The MP4 index moves to the front at the end: the muxer reads the file back by this name.
    av_freep(&s.container->url);
    // The "file:" in front keeps a path with a colon in it from being read as another protocol.
    s.container->url = av_strdup(("file:" + s.file.temporaryPath()).c_str());

    s.encoder = avcodec_alloc_context3(codec);
    s.stream = avformat_new_stream(s.container, nullptr);
    s.packet = av_packet_alloc();
    s.pending = av_frame_alloc();
    if (s.encoder == nullptr || s.stream == nullptr || s.packet == nullptr || s.pending == nullptr) {
        return s.fail(error, "out of memory");
    }
    AVCodecContext& e = *s.encoder;
    e.width = width;
    e.height = height;
    e.pix_fmt = f.pixels;
    e.time_base = f.timeBase;
    // Only describes the rate: the real times come from each frame's pts. Without a usable rate 70
    // Hz is put in.
    e.framerate = av_d2q(frameRateHz > 0 ? frameRateHz : 70.0, 1000000);
    e.sample_aspect_ratio = {1, 1};
    e.thread_count = 0;
    // Some containers want the codec's headers once, up front; the encoder must be told before it
    // is opened.
    if (s.container->oformat->flags & AVFMT_GLOBALHEADER) {
        e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    AVDictionary* muxerOptions = nullptr;
    switch (s.format) {
    case VideoFormat::WebM:
        // libvpx takes crf as a constant quality only when the bit rate is zero.
        e.bit_rate = 0;
        av_dict_set(&options, "crf", "16", 0);
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "tile-columns", "2", 0);
        break;
    case VideoFormat::Mp4:
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "crf", "10", 0);
        av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
        break;
    case VideoFormat::Gif: av_dict_set(&muxerOptions, "loop", "0", 0); break;
    case VideoFormat::Apng: av_dict_set(&muxerOptions, "plays", "0", 0); break;
    case VideoFormat::WebP:
        av_dict_set(&options, "quality", "80", 0);
        av_dict_set(&options, "compression_level", "2", 0);   // 4, the default, took 1.8x as long for 5% less
        av_dict_set(&muxerOptions, "loop", "0", 0);
        break;
    }
    if (f.pixels == AV_PIX_FMT_YUV420P) {
        // Studio-range BT.709, said in the stream so that players convert back the same way.
        e.color_range = AVCOL_RANGE_MPEG;
        e.colorspace = AVCOL_SPC_BT709;
        e.color_primaries = AVCOL_PRI_BT709;
        e.color_trc = AVCOL_TRC_BT709;
        s.toYuv = sws_getContext(width, height, AV_PIX_FMT_0RGB32, width, height, AV_PIX_FMT_YUV420P,
                                 SWS_AREA | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
        if (s.toYuv == nullptr) {
            return s.fail(error, "no colour conversion to YUV");
        }
        // The source is full range (the 1) and the result studio range (the 0). This must agree
        // with the colour fields set above, or players show wrong colours.
        sws_setColorspaceDetails(s.toYuv, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    }
    got = avcodec_open2(s.encoder, codec, &options);
    av_dict_free(&options);
    if (got < 0) {
        av_dict_free(&muxerOptions);
        return s.fail(error, std::string("cannot open the ") + f.encoder + " encoder: " + ffmpegError(got));
    }
    // Comes after opening, because the encoder fills in its headers only then.
    avcodec_parameters_from_context(s.stream->codecpar, s.encoder);
    s.stream->time_base = f.timeBase;
    s.stream->avg_frame_rate = e.framerate;
    // The buffer's size is worked out from these three fields, so they must be set before it is
    // asked for.
    s.pending->format = f.pixels;
    s.pending->width = width;
    s.pending->height = height;
    got = av_frame_get_buffer(s.pending, 0);
    if (got < 0) {
        av_dict_free(&muxerOptions);
        return s.fail(error, ffmpegError(got));
    }
    got = avformat_write_header(s.container, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (got < 0) {
        return s.fail(error, "writing: " + ffmpegError(got));
    }
    s.headerWritten = true;
    return true;
}

bool VideoWriter::addFrame(const uint32_t* rgb, uint64_t timeNs, std::string& error)
{
    State& s = *state_;
    if (!s.headerWritten || s.finished) {
        return s.fail(error, "the video is not open");
    }
    if (s.pendingPts < 0) {
        s.firstNs = timeNs;
    } else if (timeNs <= s.firstNs) {
        return s.fail(error, "frame times out of order");
    }
    const int64_t pts = ticksOf(timeNs - s.firstNs, info(s.format));
    if (s.pendingPts >= 0) {
        // At 70 Hz in a GIF, frames at 0, 14.3, 28.6 and 42.9 ms get ticks 0, 2, 2 and 4: the
        // third replaces the second, which is neither encoded nor counted.
        if (pts <= s.pendingPts) {
            // Two frames nearest one step: the later is the one the step shows.
            return s.convert(rgb, error);
        }
        // Must come before the conversion, which overwrites the held picture. This frame's start
        // is the held one's end.
        if (!s.sendPending(pts, error)) {
            return false;
        }
    }
    if (!s.convert(rgb, error)) {
        return false;
    }
    s.pendingPts = pts;
    return true;
}

bool VideoWriter::finish(uint64_t endNs, std::string& error)
{
    State& s = *state_;
    if (!s.headerWritten || s.finished) {
        return s.fail(error, "the video is not open");
    }
    if (s.pendingPts < 0) {
        return s.fail(error, "no frames");
    }
    const int64_t end = endNs > s.firstNs ? ticksOf(endNs - s.firstNs, info(s.format)) : 0;
    // The last frame lasts at least one step. With a GIF frame held at tick 4 and an end at 45 ms,
    // also tick 4 after rounding, the larger value is 6.
    if (!s.sendPending(std::max<int64_t>(end, s.pendingPts + info(s.format).stepTicks), error)) {
        return false;
    }
    // A null frame tells the encoder that no more will come, and the drain after it collects what
    // was held back.
    const int flushed = avcodec_send_frame(s.encoder, nullptr);
    if (flushed < 0) {
        return s.fail(error, "encoding: " + ffmpegError(flushed));
    }
    if (!s.drain(error)) {
        return false;
    }
    const int trailer = av_write_trailer(s.container);
    // The context buffers its output, so a full disk may show up only at this flush; hence its
    // error field is checked beside the trailer's result.
    avio_flush(s.io);
    if (trailer < 0 || s.io->error < 0) {
        return s.fail(error, "writing: " + ffmpegError(trailer < 0 ? trailer : s.io->error));
    }
    // The file gets its name only after the trailer is written, and finished is set only after the
    // commit, so a failure before that leaves State unfinished.
    s.fd = -1;
    if (std::string reason; !s.file.commit(OutputFile::Replace::Yes, reason)) {
        return s.fail(error, reason);
    }
    s.finished = true;
    return true;
}

void VideoWriter::abandon()
{
    State& s = *state_;
    // With fd negative and headerWritten false, start, addFrame and finish refuse from now on. A
    // file already completed is left alone.
    s.fd = -1;
    if (!s.finished) {
        s.file.abandon();
    }
    s.headerWritten = false;
}

// With everyStep the terminal mode stays off, so at most one mode is on; with neither, update
// prints nothing.
VideoProgress::VideoProgress(std::string label, bool everyStep)
    : label_(std::move(label)),
      terminal_(!everyStep && ::isatty(STDERR_FILENO) == 1),
      everyStep_(everyStep),
      startNs_(steadyNs())
{ }

std::string VideoProgress::text(const std::string& label, uint32_t done, uint32_t total, double secondsSoFar)
{
    std::string line = label + ": " + std::to_string(done) + " of " + std::to_string(total) + " frames";
    if (done > 0 && total > done) {
        // Assumes the average pace so far: 120 of 4205 frames in 1 s leave 4085 / 120 = 34.04,
        // rounded up to 35 s. With nothing done there is no pace, so no estimate is given.
        const double left = secondsSoFar * static_cast<double>(total - done) / static_cast<double>(done);
        line += ", " + std::to_string(static_cast<long>(std::ceil(left))) + " s left";
    }
    return line;
}

// The limit on how often it prints holds in both modes, but the first call and one with done at
// total pass whatever the time, so the full count is shown.
void VideoProgress::update(uint32_t done, uint32_t total)
{
    if (!terminal_ && !everyStep_) {
        return;
    }
    const uint64_t now = steadyNs();
    // Four times a second is enough for the eye.
    if (shown_ && now - lastNs_ < 250000000u && done < total) {
        return;
    }
    lastNs_ = now;
    shown_ = true;
    const std::string step = text(label_, done, total, static_cast<double>(now - startNs_) / 1e9);
    // The carriage return goes back over the old line, and the escape sequence clears what a
    // longer one left at its end.
    const std::string line = everyStep_ ? step + "\n" : "\r" + step + "\033[K";
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        terminal_ = false;   // standard error is gone; the video is still written
        everyStep_ = false;
    }
}

void VideoProgress::done()
{
    // With everyStep each line has its newline already, so only the terminal's needs one. Clearing
    // shown_ keeps a second call from adding another.
    if (shown_ && terminal_) {
        shown_ = false;
        if (::write(STDERR_FILENO, "\n", 1) < 0) {
            terminal_ = false;
        }
    }
}

}   // namespace host
