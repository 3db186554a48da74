// plain-read FILE: reads the file into one std::string and exits; the
// reference that the patchhost benchmark measures a patch run against.
#include <string>

#include "TextTapBenchmarkFiles.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string text;
    return plainRead(argv[1], text) ? 0 : 1;
}
