// plain-read FILE: reads the file into one std::string and exits; the
// reference that the patchhost benchmark measures a patch run against.
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string text(std::filesystem::file_size(argv[1]), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return in ? 0 : 1;
}
