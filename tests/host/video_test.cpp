// End to end: velmora-replay --video, each file read back through FFmpeg's demuxers and decoders
// and held against the runner's own PNG pictures of the same run, scaled as the video scales them.

#include <gtest/gtest.h>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/shared/scaler.h"
#include "png/png.h"
#include "tests/common/files.h"
#include "tests/host/replay_run.h"

namespace {

namespace fs = std::filesystem;

using Outcome = kit::ReplayOutcome;
using kit::replay;

// What a video holds, frame by frame, as 0x00RRGGBB.
struct Decoded {
    std::string error;
    int width = 0;
    int height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    std::vector<std::vector<uint32_t>> frames;   // exact formats: 0x00RRGGBB
    std::vector<std::vector<uint8_t>> planes;    // 4:2:0 formats: Y, U and V
    size_t count() const { return frames.size() + planes.size(); }
    std::vector<double> starts;   // each frame's start, in seconds
    double seconds = 0;           // the end of the last frame
};

Decoded decode(const fs::path& path)
{
    Decoded d;
    AVFormatContext* in = nullptr;
    // With the demuxers' own defaults, as players read them: a GIF frame of 10 ms lasts 100 ms.
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) {
        d.error = "cannot open " + path.string();
        return d;
    }
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* toRgb = nullptr;
    int streamIndex = -1;
    int64_t end = 0;
    AVRational timeBase{1, 1};

    auto take = [&](AVFrame* f) {
        d.width = f->width;
        d.height = f->height;
        d.format = static_cast<AVPixelFormat>(f->format);
        d.colorspace = f->colorspace;
        d.range = f->color_range;
        d.starts.push_back(static_cast<double>(f->best_effort_timestamp) * timeBase.num / timeBase.den);
        if (d.format == AV_PIX_FMT_YUV420P) {
            // 4:2:0 as it was coded: the planes one after the other.
            std::vector<uint8_t> planes;
            for (int p = 0; p < 3; ++p) {
                const int w = p == 0 ? f->width : f->width / 2;
                const int h = p == 0 ? f->height : f->height / 2;
                for (int y = 0; y < h; ++y) {
                    const uint8_t* row = f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p];
                    planes.insert(planes.end(), row, row + w);
                }
            }
            d.planes.push_back(std::move(planes));
            return;
        }
        toRgb = sws_getCachedContext(toRgb, f->width, f->height, d.format, f->width, f->height,
                                     AV_PIX_FMT_0RGB32, SWS_POINT, nullptr, nullptr, nullptr);
        std::vector<uint32_t> rgb(static_cast<size_t>(f->width) * f->height);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(rgb.data())};
        const int stride[1] = {f->width * 4};
        sws_scale(toRgb, f->data, f->linesize, 0, f->height, out, stride);
        for (uint32_t& p : rgb) {
            p &= 0x00FFFFFFu;
        }
        d.frames.push_back(std::move(rgb));
    };
    auto receive = [&]() {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            take(frame);
            av_frame_unref(frame);
        }
    };

    if (avformat_find_stream_info(in, nullptr) >= 0 &&
        (streamIndex = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) >= 0) {
        const AVStream* stream = in->streams[streamIndex];
        timeBase = stream->time_base;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, stream->codecpar);
        if (codec == nullptr || avcodec_open2(decoder, codec, nullptr) < 0) {
            d.error = "no decoder for " + path.string();
        } else {
            while (av_read_frame(in, packet) >= 0) {
                if (packet->stream_index == streamIndex) {
                    if (packet->pts != AV_NOPTS_VALUE) {
                        end = std::max(end, packet->pts + packet->duration);
                    }
                    avcodec_send_packet(decoder, packet);
                    receive();
                }
                av_packet_unref(packet);
            }
            avcodec_send_packet(decoder, nullptr);
            receive();
        }
    } else {
        d.error = "no video stream in " + path.string();
    }
    d.seconds = static_cast<double>(end) * timeBase.num / timeBase.den;
    // A container that keeps no length for the last packet has the whole in its header.
    if (in->duration > 0) {
        d.seconds = std::max(d.seconds, static_cast<double>(in->duration) / AV_TIME_BASE);
    }
    sws_freeContext(toRgb);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&in);
    return d;
}

// The runner's picture of frame k, scaled to width x height as the video scales it.
std::vector<uint32_t> expectedFrame(const fs::path& pngs, int k, host::ScaleMode mode, int width, int height)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", k);
    platform::Picture picture;
    std::string error;
    if (!png::readPng((pngs / name).string(), picture, error)) {
        ADD_FAILURE() << name << ": " << error;
        return {};
    }
    host::Scaler scaler;
    std::vector<uint32_t> out;
    scaler.scale(picture, mode, host::pictureArea(mode, picture.width, picture.height, width, height), out);
    return out;
}

// The picture in studio-range BT.709 4:2:0 (chroma the mean of each 2x2 block), planes one after
// the other: what a 4:2:0 video can hold of it at best.
std::vector<uint8_t> toYuv420(const std::vector<uint32_t>& rgb, int width, int height)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3 / 2);
    std::vector<double> u(static_cast<size_t>(width) * height);
    std::vector<double> v(u.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        const double r = (rgb[i] >> 16 & 0xFF) / 255.0;
        const double g = (rgb[i] >> 8 & 0xFF) / 255.0;
        const double b = (rgb[i] & 0xFF) / 255.0;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        out[i] = static_cast<uint8_t>(std::lround(16 + 219 * y));
        u[i] = (b - y) / 1.8556;
        v[i] = (r - y) / 1.5748;
    }
    const size_t luma = rgb.size();
    const size_t chroma = luma / 4;
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            const size_t at = static_cast<size_t>(2 * y) * width + 2 * x;
            const double mu = (u[at] + u[at + 1] + u[at + width] + u[at + width + 1]) / 4;
            const double mv = (v[at] + v[at + 1] + v[at + width] + v[at + width + 1]) / 4;
            const size_t c = static_cast<size_t>(y) * (width / 2) + x;
            out[luma + c] = static_cast<uint8_t>(std::lround(128 + 224 * mu));
            out[luma + chroma + c] = static_cast<uint8_t>(std::lround(128 + 224 * mv));
        }
    }
    return out;
}

// Over every sample of the three planes, as video coders count it.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squares += d * d;
    }
    const double mse = squares / static_cast<double>(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct VideoRow {
    const char* extension;
    const char* mode;   // the program's mode number
    double rateHz;      // the mode's refresh: the frames' rate on the virtual clock
    const char* size;   // --video-size, or "" for the default 960x720
    int width;
    int height;
    // Every pixel as the picture's; otherwise 4:2:0, BT.709 and a PSNR of at least 40 dB against
    // the picture in 4:2:0.
    bool exact;
    host::ScaleMode scale;
    int stepMs = 0;   // a frame time the format keeps longer than a frame, or 0
};

void PrintTo(const VideoRow& row, std::ostream* out)
{
    *out << row.extension << " mode " << row.mode << " " << row.width << "x" << row.height;
}

constexpr int kFrames = 40;

// clang-format off
const VideoRow kVideoRows[] = {
    {".gif",  "2", 70.09, "",          960, 720, true,  host::ScaleMode::Nearest, 20},
    {".apng", "2", 70.09, "",          960, 720, true,  host::ScaleMode::Sharp},
    {".apng", "6", 91.5,  "1200x900",  1200, 900, true, host::ScaleMode::Sharp},
    {".GIF",  "6", 91.5,  "640x480",   640, 480, true,  host::ScaleMode::Nearest, 20},
    {".webm", "2", 70.09, "",          960, 720, false, host::ScaleMode::Sharp},
    {".mp4",  "2", 70.09, "",          960, 720, false, host::ScaleMode::Sharp},
    {".mp4",  "6", 91.5,  "640x480",   640, 480, false, host::ScaleMode::Sharp},
};
// clang-format on

class Video : public ::testing::TestWithParam<VideoRow> {
protected:
    kit::TempDir temp_;
    const fs::path dir_{temp_.path()};
};

TEST_P(Video, EveryFrameAsTheRunnerDrewItForAsLongAsTheRunShowedIt)
{
    const VideoRow& row = GetParam();
    const std::string script = VELMORA_GOLDENS_DIR "/walk.txt";
    const fs::path pngs = dir_ / "pngs";
    Outcome run = replay("--script '" + script + "' --frames " + std::to_string(kFrames) + " --png '" +
                             pngs.string() + "' " + row.mode,
                         dir_);
    ASSERT_EQ(run.status, 0) << run.output;

    const fs::path video = dir_ / (std::string("walk") + row.extension);
    const std::string size = *row.size != '\0' ? std::string(" --video-size ") + row.size : "";
    run = replay("--script '" + script + "' --frames " + std::to_string(kFrames) + " --video '" +
                     video.string() + "'" + size + " " + row.mode,
                 dir_);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(video.string() + ".part"));

    const Decoded got = decode(video);
    ASSERT_EQ(got.error, "");
    ASSERT_EQ(got.width, row.width);
    ASSERT_EQ(got.height, row.height);
    // The run's frame each step of the video shows: every frame, or where the format's step is
    // longer than a frame, the last one that starts nearest the step.
    std::vector<std::pair<long, int>> shown;   // step, run frame
    for (int j = 0; j < kFrames; ++j) {
        const long step = row.stepMs == 0 ? j : std::lround(j * 1000.0 / row.rateHz / row.stepMs);
        if (!shown.empty() && shown.back().first == step) {
            shown.back().second = j;
        } else {
            shown.emplace_back(step, j);
        }
    }
    ASSERT_EQ(got.count(), shown.size());
    ASSERT_EQ(got.starts.size(), shown.size());
    for (size_t k = 0; row.stepMs != 0 && k < shown.size(); ++k) {
        EXPECT_NEAR(got.starts[k] - got.starts[0], shown[k].first * row.stepMs / 1000.0, 1e-6)
            << "frame " << k;
    }
    if (!row.exact) {
        ASSERT_EQ(got.format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(got.colorspace, AVCOL_SPC_BT709);
        EXPECT_EQ(got.range, AVCOL_RANGE_MPEG);
    }
    const double seconds = kFrames / row.rateHz;
    EXPECT_NEAR(got.seconds, seconds, 1.0 / row.rateHz) << run.output;

    for (size_t k = 0; k < shown.size(); ++k) {
        const std::vector<uint32_t> want =
            expectedFrame(pngs, shown[k].second, row.scale, row.width, row.height);
        ASSERT_EQ(want.size(), static_cast<size_t>(row.width) * row.height);
        if (row.exact) {
            size_t differ = 0;
            size_t first = 0;
            for (size_t i = 0; i < want.size(); ++i) {
                if (want[i] != got.frames[k][i] && differ++ == 0) {
                    first = i;
                }
            }
            EXPECT_EQ(differ, 0u) << "frame " << k << ": first at " << first % row.width << ","
                                  << first / row.width;
        } else {
            EXPECT_GE(psnr(toYuv420(want, row.width, row.height), got.planes[k]), 40.0) << "frame " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Video, ::testing::ValuesIn(kVideoRows));

// FFmpeg reads no animated WebP; ImageMagick does: every frame is there, at the size asked for.
TEST(VideoWebP, HoldsEveryFrame)
{
    kit::TempDir temp;
    const fs::path dir(temp.path());
    const fs::path video = dir / "walk.webp";
    const Outcome run = replay("--script '" VELMORA_GOLDENS_DIR "/walk.txt' --frames 12 --video '" +
                                   video.string() + "' --video-size 320x240 2",
                               dir);
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path listing = dir / "frames.txt";
    // Coalesced: a frame may be stored as the rectangle that changed.
    const std::string command = "convert '" + video.string() + "' -coalesce -format '%w %h\\n' info: >'" +
                                listing.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(listing);
    std::vector<std::string> frames;
    for (std::string line; std::getline(in, line);) {
        frames.push_back(line);
    }
    EXPECT_EQ(frames, std::vector<std::string>(12, "320 240"));
}

// The progress line is for a person at a terminal (rewritten in place); with --progress it is a
// line at a time for a program that reads it; otherwise there is none.
TEST(VideoProgressLine, OnATerminalForAProgramOrNotAtAll)
{
    kit::TempDir temp;
    const fs::path dir(temp.path());
    const std::string args = "--frames 20 --video '" + (dir / "walk.gif").string() + "' 2";
    struct Case {
        const char* how;
        std::string command;
        std::string expected;   // "" for no progress at all
    };
    const fs::path log = dir / "terminal.txt";
    const std::string last = (dir / "walk.gif").string() + ": 20 of 20 frames";
    const Case cases[] = {
        // script(1) gives the runner a terminal of its own and keeps what it wrote.
        {"a terminal",
         "cd '" VELMORA_DATA_DIR "' && script -q -e -c \"'" VELMORA_REPLAY "' " + args + " >/dev/null\" '" +
             log.string() + "' >/dev/null",
         "\r" + last + "\033[K\r\n"},
        {"--progress",
         "cd '" VELMORA_DATA_DIR "' && '" VELMORA_REPLAY "' --progress " + args + " 2>'" + log.string() +
             "' >/dev/null </dev/null",
         "\n" + last + "\n"},
        {"no terminal",
         "cd '" VELMORA_DATA_DIR "' && '" VELMORA_REPLAY "' " + args + " 2>'" + log.string() +
             "' >/dev/null </dev/null",
         ""},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "walk.gif");
        ASSERT_EQ(std::system(c.command.c_str()), 0) << c.how;
        std::ifstream in(log);
        const std::string output((std::istreambuf_iterator<char>(in)), {});
        if (c.expected.empty()) {
            EXPECT_EQ(output.find(" frames"), std::string::npos) << c.how << ": " << output;
        } else {
            EXPECT_NE(output.find(c.expected), std::string::npos) << c.how << ": " << output;
        }
        EXPECT_TRUE(fs::exists(dir / "walk.gif")) << c.how;
    }
}

class VideoRefusal : public ::testing::Test {
protected:
    kit::TempDir temp_;
    const fs::path dir_{temp_.path()};

    bool folderHoldsOnly(const std::vector<std::string>& names) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found == names;
    }
};

// Refused before the first frame, with status 2 and the part at fault named; nothing written.
TEST_F(VideoRefusal, BadNamesSizesAndFolders)
{
    struct Case {
        std::string args;
        std::string message;
    };
    const std::string d = dir_.string();
    const Case cases[] = {
        {"--video '" + d + "/walk.avi'", "unknown extension .avi"},
        {"--video '" + d + "/walk'", "no extension"},
        {"--video '" + d + "/no/such/walk.webm'", "cannot write in folder " + d + "/no/such"},
        {"--video '" + d + "/stdout.txt/walk.webm'", "cannot write in folder " + d + "/stdout.txt"},
        {"--video '" + d + "/walk.gif' --video-size 1000x700", "'1000x700' is not 4:3"},
        {"--video '" + d + "/walk.gif' --video-size 961x721", "must be even"},
        {"--video '" + d + "/walk.gif' --video-size 32x24", "must be even, from 64x48"},
        {"--video '" + d + "/walk.gif' --video-size 960", "is not a size WxH"},
        {"--video '" + d + "/walk.gif' --video-size -960x-720", "is not a size WxH"},
        {"--video '" + d + "/walk.gif' --timedemo", "not both"},
    };
    for (const Case& c : cases) {
        const Outcome run = replay(c.args + " --frames 3 2", dir_);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
        EXPECT_EQ(run.output.find("Velmora demo"), std::string::npos) << "the program ran: " << c.args;
        EXPECT_TRUE(folderHoldsOnly({"stdout.txt"})) << c.args;
    }
}

// A part file that is not ours (another run's, or a link planted there) is left alone: the video
// is written beside it, never through the link. A video over a link or a FIFO is refused.
TEST_F(VideoRefusal, APartFileOrALinkInTheWayIsLeftAlone)
{
    std::ofstream(dir_ / "walk.webm.part") << "someone else's";
    fs::create_symlink(dir_ / "target", dir_ / "walk.gif.part");
    for (const char* name : {"walk.webm", "walk.gif"}) {
        const Outcome run = replay("--video '" + (dir_ / name).string() + "' --frames 3 2", dir_);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / name))) << name;
    }
    EXPECT_TRUE(folderHoldsOnly({"stdout.txt", "walk.gif", "walk.gif.part", "walk.webm", "walk.webm.part"}));
    EXPECT_FALSE(fs::exists(dir_ / "target"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "walk.gif.part"));
    std::ifstream in(dir_ / "walk.webm.part");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");

    fs::create_symlink(dir_ / "target", dir_ / "link.webm");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.webm").c_str(), 0600), 0);
    for (const char* name : {"link.webm", "fifo.webm"}) {
        const Outcome run = replay("--video '" + (dir_ / name).string() + "' --frames 3 2", dir_);
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("not a regular file"), std::string::npos) << run.output;
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.webm"));
    EXPECT_FALSE(fs::exists(dir_ / "target"));
    EXPECT_EQ(fs::symlink_status(dir_ / "fifo.webm").type(), fs::file_type::fifo);
}

// A stop signal while frames are written ends the run through the program's shut-down and leaves
// neither the video nor its part.
TEST_F(VideoRefusal, AStopSignalMidwayLeavesNoFile)
{
    const fs::path video = dir_ / "walk.webm";
    const fs::path out = dir_ / "out.txt";
    // The signal once the part file has grown past its header: frames are being written.
    const std::string command = "cd '" VELMORA_DATA_DIR "' && { '" VELMORA_REPLAY
                                "' --frames 100000000 --video '" +
                                video.string() + "' 2 >'" + out.string() +
                                "' 2>&1 & pid=$!; i=0; while [ $i -lt 600 ] && "
                                "[ $(stat -c %s '" +
                                video.string() +
                                ".part' 2>/dev/null || echo 0) -lt 200000 ]; do sleep 0.1; i=$((i+1)); done; "
                                "kill -TERM $pid; wait $pid; }";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    std::ifstream in(out);
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM) << output;
    EXPECT_NE(output.find("stopped: " + video.string() + " not written"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(video.string() + ".part"));
}

// Before the frame loop a stop signal ends the process at once: the file is only claimed at the
// first frame, so nothing is left of it either.
TEST_F(VideoRefusal, AStopSignalAtTheMenuLeavesNoFile)
{
    const fs::path video = dir_ / "walk.gif";
    const std::string command = "cd '" VELMORA_DATA_DIR "' && { sleep 4 | '" VELMORA_REPLAY "' --video '" +
                                video.string() +
                                "' >/dev/null 2>&1 & pid=$!; sleep 1; kill -TERM $pid; wait $pid; }";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM);
    EXPECT_TRUE(folderHoldsOnly({})) << "the menu's run left a file";
}

}   // namespace
