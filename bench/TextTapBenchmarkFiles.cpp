#include "TextTapBenchmarkFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

std::size_t fgetsTextLength(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path.c_str(), "r"), std::fclose);
    if (!stream) return 0;
    std::size_t length = 0;
    char piece[9999];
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
        const std::size_t length = std::min(next.size(), benchmarkFileSize - written);
        out.write(next.data(), static_cast<std::streamsize>(length));
        written += length;
    }
    out.close();
    return fgetsTextLength(path);
}

BenchmarkFolder::BenchmarkFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "texttap-benchmark-XXXXXX").string();
    if (mkdtemp(folder.data()))
        root = folder;
    else
        std::perror("mkdtemp");
}

BenchmarkFolder::~BenchmarkFolder() {
    std::error_code ignored;
    if (made()) std::filesystem::remove_all(root, ignored);
}
