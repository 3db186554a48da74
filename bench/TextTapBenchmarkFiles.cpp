/*
 * Makes the input files of the text benchmarks and reads them back, in fgets pieces to learn the
 * expected text length, or whole as the baseline.
 */
#include "TextTapBenchmarkFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The buffer that the module gives fgets for each piece.
constexpr int fgetsPieceBuffer = 9999;

// A piece counts only up to its first NUL: an 80-character line with a NUL at index 40 adds 40,
// not 81.
std::size_t fgetsTextLength(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path.c_str(), "r"), std::fclose);
    if (!stream) return 0;
    std::size_t length = 0;
    char piece[fgetsPieceBuffer];
    while (std::fgets(piece, sizeof piece, stream.get())) length += std::char_traits<char>::length(piece);
    return length;
}

}  // namespace

std::size_t writeShapedFile(const std::string& path, const FileShape& shape) {
    std::string line(shape.lineLength, 'x');
    for (std::size_t n = 0; n < line.size(); ++n) line[n] = static_cast<char>('a' + n % 26);
    line += '\n';
    std::string withNul = line;
    withNul[shape.lineLength / 2] = '\0';
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    for (std::size_t number = 1; written < benchmarkFileSize; ++number) {
        const std::string& next = shape.nulEvery != 0 && number % shape.nulEvery == 0 ? withNul : line;
        // Cuts the last line, so that the file has exactly benchmarkFileSize bytes whatever the
        // line length.
        const std::size_t length = std::min(next.size(), benchmarkFileSize - written);
        out.write(next.data(), static_cast<std::streamsize>(length));
        written += length;
    }
    // Flushes the buffered bytes before the file is read back.
    out.close();
    return fgetsTextLength(path);
}

bool plainRead(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    // Sized up front, so the text never grows while reading; a short read sets failbit and gives
    // false.
    text.assign(std::filesystem::file_size(path), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(in);
}
