// velmora-assets DIR: writes every data file the program reads into DIR.

#include <cstdio>
#include <exception>
#include <string>

#include "tools/data_files.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-assets DIR\n");
        return 2;
    }
    try {
        std::string error;
        if (!tools::writeDataFiles(argv[1], error)) {
            std::fprintf(stderr, "velmora-assets: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
