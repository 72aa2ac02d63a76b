#include "resources/resource.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/pc.h"
#include "resources/bitmap.h"
#include "support/check.h"
#include "support/printable.h"

ResourceTable* resTab = nullptr;
Texture* scrollTexture = nullptr;
uint8_t* scrollBase = nullptr;

namespace {

// The source file and lines that the assertion messages of the texture set report.
constexpr const char* kSourceFile = "resource";
constexpr int kLineSize = 15;
constexpr int kLineData = 17;
constexpr int kLineRes = 49;
constexpr int kLineOk = 58;
constexpr int kLineTexture = 60;
constexpr int kLineDoubled = 65;

constexpr int16_t kScrollIndex = 7;   // the frame loop scrolls this texture
constexpr int16_t kMinTextures = kScrollIndex + 1;
// A face names its texture by 7 bits: entries beyond these could never be drawn, only loaded.
constexpr int16_t kMaxTextures = 128;
constexpr std::size_t kMaxNameLength = 69;   // the name buffer holds 70 bytes with its NUL

[[noreturn]] __attribute__((format(printf, 1, 2))) void badList(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    platform::dosExit(1);
}

}   // namespace

Resource::Resource(uint16_t s, const uint8_t* source) : size(s), data(nullptr)
{
    VELMORA_ASSERT(s != 0, "s", kSourceFile, kLineSize);
    data = new (std::nothrow) uint8_t[s];
    VELMORA_ASSERT(data != nullptr, "data", kSourceFile, kLineData);
    if (source != nullptr) {
        std::memcpy(data, source, s);
    }
}

Resource::~Resource()
{
    delete[] data;
}

Texture::Texture(uint16_t columns, uint16_t rows, const Bitmap& bitmap, uint16_t tag)
    : Resource(static_cast<uint16_t>(columns * rows), nullptr),
      columns(columns),
      rows(rows),
      tag(tag),
      spanStart(0),
      spanEnd(0)
{
    const uint8_t* source = bitmap.body.data;
    const uint32_t w = bitmap.header.w;
    const uint32_t available = bitmap.body.length;
    uint8_t* out = data;
    bool first = true;
    for (uint32_t u = 0; u < columns; ++u) {
        bool seeThrough = false;
        for (uint32_t v = 0; v < rows; ++v) {
            const uint32_t at = v * w + u;
            // A bitmap that the loader has not checked may be short; it never reads outside.
            const uint8_t texel = at < available ? source[at] : 0;
            seeThrough = seeThrough || texel == 0;
            *out++ = texel;
        }
        if (seeThrough) {
            spanEnd = static_cast<uint16_t>((u + 1) * 65536 / columns - 1);
            if (first) {
                spanStart = static_cast<uint16_t>(u * 65536 / columns);
                first = false;
            }
        }
    }
    runEnds.resize(size);
    for (uint32_t u = 0; u < columns; ++u) {
        const uint8_t* column = data + u * rows;
        uint16_t* ends = runEnds.data() + u * rows;
        uint32_t end = rows - 1u;
        for (uint32_t v = rows; v-- > 0;) {
            if (v + 1 < rows && (column[v] == 0) != (column[v + 1] == 0)) {
                end = v;
            }
            ends[v] = static_cast<uint16_t>(end);
        }
    }
}

ResourceTable::ResourceTable(std::istream& in, const char* listName) : count(0), res(nullptr)
{
    // A load that ends the program part way still frees what it built.
    try {
        load(in, listName);
    } catch (...) {
        release();
        throw;
    }
    std::fputs("\n\n", stdout);
}

ResourceTable::~ResourceTable()
{
    release();
}

void ResourceTable::load(std::istream& in, const char* listName)
{
    // Integers as C reads them: a leading 0 is octal, 0x hexadecimal.
    in.unsetf(std::ios::basefield);
    int16_t listed = 0;
    if (!(in >> listed)) {
        badList("%s: the texture count cannot be read\n", listName);
    }
    if (listed < 0) {
        badList("%s: the texture count %d is negative\n", listName, listed);
    }
    if (listed < kMinTextures) {
        badList("%s: %d textures listed, at least %d needed (texture %d scrolls)\n", listName, listed,
                kMinTextures, kScrollIndex);
    }
    if (listed > kMaxTextures) {
        badList("%s: %d textures listed, at most %d can be used (a face names its texture by 7 bits)\n",
                listName, listed, kMaxTextures);
    }
    res = new (std::nothrow) Texture*[static_cast<std::size_t>(listed)]();
    VELMORA_ASSERT(res != nullptr, "res", kSourceFile, kLineRes);
    count = listed;

    for (int16_t r = 0; r < count; ++r) {
        uint16_t columns = 0;
        uint16_t rows = 0;
        uint16_t tag = 0;
        std::string name;
        if (!(in >> columns >> rows >> tag >> name)) {
            badList("%s: entry %d cannot be read\n", listName, r);
        }
        if (name.size() > kMaxNameLength) {
            badList("%s: entry %d: the file name %s is longer than %zu characters\n", listName, r,
                    printable(name).c_str(), kMaxNameLength);
        }
        // A file name goes into every message about its bitmap: none with a byte a terminal acts on.
        if (printable(name) != name) {
            badList("%s: entry %d: the file name %s holds bytes outside printable ASCII\n", listName, r,
                    printable(name).c_str());
        }
        // A texture's size is a 16-bit count, and the drawers rely on it holding every texel.
        if (static_cast<uint32_t>(columns) * rows > 0xFFFF) {
            badList("%s: entry %d: texture %ux%u holds more than 65535 texels\n", listName, r,
                    static_cast<unsigned>(columns), static_cast<unsigned>(rows));
        }
        Bitmap bitmap;
        loadBitmap(bitmap, name.c_str());
        const bool ok = unpackBody(bitmap);
        VELMORA_ASSERT(ok != 0, "ok != 0", kSourceFile, kLineOk);
        if (columns > bitmap.header.w || rows > bitmap.header.h) {
            badList("%s: entry %d: texture %ux%u is larger than its bitmap %s (%ux%u)\n", listName, r,
                    static_cast<unsigned>(columns), static_cast<unsigned>(rows), name.c_str(),
                    static_cast<unsigned>(bitmap.header.w), static_cast<unsigned>(bitmap.header.h));
        }
        res[r] = new (std::nothrow) Texture(columns, rows, bitmap, tag);
        VELMORA_ASSERT(res[r] != nullptr, "res[r]", kSourceFile, kLineTexture);
        if (r == kScrollIndex) {
            // Held twice in a row, so that any one-column step of data still shows the whole
            // texture while the frame loop scrolls it.
            Texture& texture = *res[r];
            uint8_t* nd = new (std::nothrow) uint8_t[2 * static_cast<std::size_t>(texture.size)];
            VELMORA_ASSERT(nd != nullptr, "nd", kSourceFile, kLineDoubled);
            std::memcpy(nd, texture.data, texture.size);
            std::memcpy(nd + texture.size, texture.data, texture.size);
            delete[] texture.data;
            texture.data = nd;
            texture.runEnds.clear();   // data moves through the buffer a column at a time
            scrollTexture = &texture;
            scrollBase = nd;
        }
    }
}

bool makeResTab(std::istream& list)
{
    resTab = new (std::nothrow) ResourceTable(list);
    return resTab != nullptr;
}

void releaseResTab()
{
    if (scrollTexture != nullptr) {
        scrollTexture->data = scrollBase;
    }
    delete resTab;
    resTab = nullptr;
    scrollTexture = nullptr;
    scrollBase = nullptr;
}

void ResourceTable::release()
{
    if (res == nullptr) {
        return;
    }
    for (int16_t r = 0; r < count; ++r) {
        if (res[r] != nullptr && res[r] == scrollTexture) {
            // The frame loop may have left data inside the doubled buffer; free it from its start.
            scrollTexture->data = scrollBase;
            scrollTexture = nullptr;
            scrollBase = nullptr;
        }
        delete res[r];
    }
    delete[] res;
    res = nullptr;
    count = 0;
}
