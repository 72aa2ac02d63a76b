#pragma once
// The texture set: column-major textures cut from IFF bitmaps listed in "resource.dat".

#include <cstdint>
#include <istream>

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

class Texture : public Resource {
public:
    Texture(uint16_t columns, uint16_t rows, const Bitmap& bitmap, uint16_t tag);

    uint16_t columns;
    uint16_t rows;
    uint16_t tag;
    uint16_t spanStart;   // see-through span as a fraction of the width, inclusive
    uint16_t spanEnd;
};

class ResourceTable {
public:
    explicit ResourceTable(std::istream& in);
    ~ResourceTable();
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;

    int16_t count;
    Texture** res;
};

extern ResourceTable* resTab;
extern Texture* scrollTexture;   // texture 7
extern uint8_t* scrollBase;      // start of its doubled buffer
