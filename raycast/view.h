#pragma once
// Setting up the rendered window (its state is in render/column.h) when its size changes.

#include "render/column.h"

void setupView();
void checkViewChange();
void releaseView();   // frees every buffer once (shut-down)
