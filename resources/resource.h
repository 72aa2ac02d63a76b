#pragma once
// The texture set: column-major textures cut from IFF bitmaps listed in "resource.dat".

#include <cstdint>
#include <istream>
#include <vector>

struct Bitmap;

class Resource {
public:
    Resource(uint16_t s, const uint8_t* source);
    ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    uint16_t size;
    uint8_t* data;
};

// Texel (u, v) is data[u * rows + v]: a column is rows consecutive bytes, top texel first.
class Texture : public Resource {
public:
    Texture(uint16_t columns, uint16_t rows, const Bitmap& bitmap, uint16_t tag);

    uint16_t columns;
    uint16_t rows;
    uint16_t tag;
    uint16_t spanStart;   // see-through span as a fraction of the width, inclusive
    uint16_t spanEnd;
    // For texel i of data, the row in its column of the last texel of the run of see-through
    // (0) or coloured texels that holds it: a see-through face is drawn run by run without
    // looking for the ends. Empty once data is no longer the texels it was built from.
    std::vector<uint16_t> runEnds;
};

class ResourceTable {
public:
    // Reads the texture list from in; listName is the file named in its messages. A list that
    // cannot be used ends the program with status 1.
    explicit ResourceTable(std::istream& in, const char* listName = "resource.dat");
    ~ResourceTable();
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;

    int16_t count;
    Texture** res;

private:
    void load(std::istream& in, const char* listName);
    void release();
};

extern ResourceTable* resTab;
extern Texture* scrollTexture;   // texture 7
extern uint8_t* scrollBase;      // start of its doubled buffer

// The run's texture set: the main routine (app/) makes it at start-up and releases it at
// shut-down; the walk and the drawers read it. makeResTab is false when no memory was left.
bool makeResTab(std::istream& list);
void releaseResTab();
