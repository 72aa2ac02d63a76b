#pragma once
// Test-only helpers: a byte writer for small IFF files, a temporary directory to put them in,
// and a catcher for the program's exits.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace iff_test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void put32(Bytes& out, uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

inline void putId(Bytes& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

// Header, body and the pad byte of an odd body.
inline Bytes chunk(const char* id, const Bytes& body)
{
    Bytes out;
    putId(out, id);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

inline Bytes form(const char* type, const std::vector<Bytes>& chunks)
{
    Bytes inside;
    putId(inside, type);
    for (const Bytes& c : chunks) {
        inside.insert(inside.end(), c.begin(), c.end());
    }
    Bytes out;
    putId(out, "FORM");
    put32(out, static_cast<uint32_t>(inside.size()));
    out.insert(out.end(), inside.begin(), inside.end());
    return out;
}

inline Bytes bmhd(uint16_t w, uint16_t h, uint8_t compression)
{
    Bytes b;
    put16(b, w);
    put16(b, h);
    put16(b, 0);
    put16(b, 0);
    b.push_back(8);   // nPlanes
    b.push_back(0);   // masking
    b.push_back(compression);
    b.push_back(0);   // pad1
    put16(b, 0);      // transparentColor
    b.push_back(1);   // xAspect
    b.push_back(1);   // yAspect
    put16(b, w);
    put16(b, h);
    return b;
}

// w x h pixels of value pixel(x, y), stored row by row.
inline Bytes pixels(int w, int h, const std::function<uint8_t(int, int)>& pixel)
{
    Bytes out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out.push_back(pixel(x, y));
        }
    }
    return out;
}

// A stored (compression 0) bitmap file with a palette of 256 grey levels.
inline Bytes storedBitmap(const char* type, uint16_t w, uint16_t h, const Bytes& body)
{
    Bytes cmap;
    for (int i = 0; i < 256; ++i) {
        cmap.insert(cmap.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
    }
    return form(type, {chunk("BMHD", bmhd(w, h, 0)), chunk("CMAP", cmap), chunk("BODY", body)});
}

// ByteRun1 made of literal runs only: enough to give the decoder real data.
inline Bytes packLiterals(const Bytes& raw)
{
    Bytes out;
    for (size_t i = 0; i < raw.size(); i += 128) {
        const size_t n = raw.size() - i < 128 ? raw.size() - i : 128;
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(i),
                   raw.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    return out;
}

inline Bytes packedBitmap(const char* type, uint16_t w, uint16_t h, const Bytes& raw)
{
    return form(type, {chunk("BMHD", bmhd(w, h, 1)), chunk("BODY", packLiterals(raw))});
}

// A directory of its own for one test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-res-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        EXPECT_FALSE(path_.empty());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    std::string write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(file(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file(name);
    }
    std::string write(const std::string& name, const std::string& text) const
    {
        return write(name, Bytes(text.begin(), text.end()));
    }

private:
    std::string path_;
};

struct Exit {
    int status = -1;
    bool abnormal = false;
    std::string stderrText;
};

// Runs body, which must end the program; returns how it ended and what it wrote on stderr.
inline Exit catchExit(const std::function<void()>& body)
{
    testing::internal::CaptureStderr();
    Exit result;
    try {
        body();
        ADD_FAILURE() << "the program did not end";
    } catch (const platform::ProgramExit& e) {
        result.status = e.status;
        result.abnormal = e.abnormal;
    }
    result.stderrText = testing::internal::GetCapturedStderr();
    return result;
}

}   // namespace iff_test
