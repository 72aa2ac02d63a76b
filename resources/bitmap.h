#pragma once
// ILBM and PBM bitmaps: loading, ByteRun1 unpacking, the colour table, and the full-screen
// show in the BIOS 320x200 256-colour mode. Both forms are taken as chunky pixels: after
// unpacking, body.data holds h rows of w colour indices, top row first.

#include <cstdint>

#include "resources/iff.h"

// The BMHD chunk's fields, masking and compression widened to 16 bits.
struct BitmapHeader {
    uint16_t w = 0;
    uint16_t h = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint8_t nPlanes = 0;
    uint16_t masking = 0;
    uint16_t compression = 0;   // 0 none, 1 ByteRun1; 0 once the body is unpacked
    uint8_t pad1 = 0;
    uint16_t transparentColor = 0;
    uint8_t xAspect = 0;
    uint8_t yAspect = 0;
    int16_t pageWidth = 0;
    int16_t pageHeight = 0;
};

// The caller owns the record; its chunks free their buffers with it (or earlier, by release()).
struct Bitmap {
    IffId form = 0;   // "ILBM" or "PBM "
    BitmapHeader header;
    Chunk cmap;   // 256 red, green, blue triples of 8-bit components
    Chunk body;   // compressed or not, as header.compression says
};

// Frees the two chunk buffers now rather than with the record.
void releaseBitmap(Bitmap& bitmap);

// Reads the 20 BMHD bytes at the stream's position, in file order.
void readBitmapHeader(IffStream& stream, BitmapHeader& header);

// Reads BMHD, CMAP and BODY of the file name into bitmap; ends the program on any failure,
// a missing BMHD or BODY and a body that cannot hold w x h pixels among them.
void loadBitmap(Bitmap& bitmap, const char* name);

// Makes body hold plain pixel rows; a no-op once done.
bool unpackBody(Bitmap& bitmap);

// Replaces chunk's data by its ByteRun1 decoding of exactly size bytes. Compression 0, and any
// other than 1, leaves the data as it is and succeeds.
bool unpackByteRun1(Chunk& chunk, uint16_t compression, uint16_t size);

// Format 1 loads the 256 triples into the VGA's colour table; any other format loads nothing.
bool uploadPalette(const Chunk& cmap, int format);

// Sets BIOS mode 0x13 and shows the bitmap from the top-left corner, clipped to 320x200.
bool showBitmap(Bitmap& bitmap);
