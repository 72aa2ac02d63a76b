#include "render/floor_offsets.h"

#if defined(__x86_64__)

VELMORA_SSE41 void floorOffsetsSse41(uint16_t* offsets, const Fixed* distances, int32_t count,
                                     uint32_t originX, uint32_t originY, uint32_t dirX, uint32_t dirY)
{
    floorOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY);
}

VELMORA_AVX2 void floorOffsetsAvx2(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                                   uint32_t originY, uint32_t dirX, uint32_t dirY)
{
    floorOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY);
}

VELMORA_AVX512 void floorOffsetsAvx512(uint16_t* offsets, const Fixed* distances, int32_t count,
                                       uint32_t originX, uint32_t originY, uint32_t dirX, uint32_t dirY)
{
    floorOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY);
}

VELMORA_SSE41 void skyOffsetsSse41(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                                   uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin)
{
    skyOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY, origin);
}

VELMORA_AVX2 void skyOffsetsAvx2(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                                 uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin)
{
    skyOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY, origin);
}

VELMORA_AVX512 void skyOffsetsAvx512(uint16_t* offsets, const Fixed* distances, int32_t count,
                                     uint32_t originX, uint32_t originY, Fixed dirX, Fixed dirY,
                                     uint32_t origin)
{
    skyOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY, origin);
}

#endif
