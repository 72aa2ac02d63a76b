#pragma once
// The program's version, written here only: the title screen and the start-up banner show it,
// the front ends' --version, help and page take it from here, and CMakeLists.txt reads it for
// the project.

inline constexpr char kVelmoraVersion[] = "1.5";
