#pragma once
// Per-heading ray tables, per-column ray state and the grid walk.

#include <cstdint>

#include "render/column.h"
#include "support/fixed.h"
#include "world/grid.h"

// The ray of the column being cast; the nested walks of a column share it.
extern Fixed rayX, rayY;
extern Fixed xPerY, yPerX;
extern int16_t rayStepX, rayStepY;
extern int16_t xLine;
extern Fixed yAtXLine;
extern int16_t yLine;
extern Fixed xAtYLine;
extern int16_t xMajor;
extern int16_t mirrorDepth;

void updateHeading();
void castColumns();
// Window column k from its first face on, into drawTarget; castColumns calls it for each
// column with the plane selected.
void castColumn(int32_t k);
// The ray of one window column from the tables: direction, slopes, steps, the crossings
// behind the eye and the walker choice. castColumns calls it for each column.
void setUpRay(int16_t column);
// The skip flag of a column's first walk, from the crossings setUpRay placed.
int firstSkip();

void walkX(int skip);
void walkY(int skip);
using Walker = void (*)(int skip);
extern const Walker walkers[2];   // [xMajor]: walkY, walkX
void hitFaceY(WallFace& face, Fixed scale);
void hitFaceX(WallFace& face, Fixed scale);

// The walk's major crossing left the 32 x 32 grid: the column shows floor and sky there, as
// far as the horizon. (A minor crossing outside the grid counts as an open face.)
void leaveGrid();

// How a face met by the walk is drawn, with the walker's signed scale, the position along the
// face and whether it is a faceX: composeFace, unless a test puts another composition in its
// place to check the program's against it.
using FaceHandler = void (*)(WallFace& face, Fixed scale, uint16_t position, bool onXLine);
extern FaceHandler faceHandler;
// Front to back: a see-through or mirror face draws its coloured texels and leaves the rest of
// its rows open to what lies behind (see openRows in render/column.h); the walk goes on behind
// it while a row is open.
void composeFace(WallFace& face, Fixed scale, uint16_t position, bool onXLine);
// The rest of the walk beyond a mirror on the x-line xLine (or the y-line yLine): the ray, the
// crossing and the eye mirrored across it.
void reflectInFaceX();
void reflectInFaceY();
// The walk goes on beyond the see-through or mirror face it has just met (a faceX when onXLine):
// across a mirror reflected, one mirror deeper, until the walk behind it ends.
void walkBeyondFace(bool mirror, bool onXLine);

// A seam for tests: when set, called at every face a walk meets, before it is handled, with
// the walker's signed scale and the position along the face. Null in the program.
using HitObserver = void (*)(const WallFace& face, Fixed scale, uint16_t position);
extern HitObserver hitObserver;
