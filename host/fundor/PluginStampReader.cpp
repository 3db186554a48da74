#include "fundor/PluginStampReader.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

// A section name is at most this long, as far as a stamp's section goes.
constexpr size_t sectionNameSize = sizeof(PATCHHOST_STAMP_SECTION);

template <typename Value>
bool readAt(std::ifstream& file, std::streamoff offset, Value& value) {
    file.seekg(offset);
    return static_cast<bool>(file.read(reinterpret_cast<char*>(&value), sizeof value));
}

bool isElf64(const Elf64_Ehdr& header) {
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_shentsize == sizeof(Elf64_Shdr);
}

// Whether size bytes from offset lie within a file of fileSize bytes; an
// offset and a size from the file may each be anything.
bool within(uint64_t fileSize, uint64_t offset, uint64_t size) {
    return offset <= fileSize && size <= fileSize - offset;
}

// The stamps among the bytes of their section, found by their mark: the
// compiler may pad between them.
void takeStamps(const std::string& bytes, std::vector<JPluginStamp>& stamps) {
    const std::string_view mark(JPluginStamp::mark, sizeof JPluginStamp::mark);
    for (size_t at = bytes.find(mark); at != std::string::npos && at + sizeof(JPluginStamp) <= bytes.size();
         at = bytes.find(mark, at + sizeof(JPluginStamp))) {
        JPluginStamp stamp;
        std::memcpy(&stamp, bytes.data() + at, sizeof stamp);
        stamps.push_back(stamp);
    }
}

// The C++ standard library of a stamp as a message names it.
std::string libraryName(int cxx11Abi) {
    if (cxx11Abi < 0) return "a C++ standard library other than libstdc++";
    return "libstdc++ (_GLIBCXX_USE_CXX11_ABI=" + std::to_string(cxx11Abi) + ")";
}

}  // namespace

bool readPluginStamps(const std::string& path, std::vector<JPluginStamp>& stamps, std::string& badStamp) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const uint64_t fileSize = uint64_t(file.tellg());
    Elf64_Ehdr header;
    if (!readAt(file, 0, header) || !isElf64(header)) return true;
    // Section headers beyond the file are not a library's: there is no stamp to read.
    if (!within(fileSize, header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)) ||
        header.e_shstrndx >= header.e_shnum)
        return true;
    Elf64_Shdr names;
    if (!readAt(file, std::streamoff(header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr)), names))
        return true;
    for (unsigned n = 0; n < header.e_shnum; ++n) {
        Elf64_Shdr section;
        if (!readAt(file, std::streamoff(header.e_shoff + n * sizeof(Elf64_Shdr)), section)) return true;
        char name[sectionNameSize] = {};
        if (!within(fileSize, names.sh_offset, uint64_t(section.sh_name) + sectionNameSize)) continue;
        file.seekg(std::streamoff(names.sh_offset + section.sh_name));
        file.read(name, sectionNameSize);
        if (!file || std::memcmp(name, PATCHHOST_STAMP_SECTION, sectionNameSize) != 0) {
            file.clear();
            continue;
        }
        if (!within(fileSize, section.sh_offset, section.sh_size)) {
            badStamp = "its stamp section of " + std::to_string(section.sh_size) + " bytes at " +
                       std::to_string(section.sh_offset) + " runs past the end of the file, at " +
                       std::to_string(fileSize);
            return false;
        }
        std::string bytes(section.sh_size, '\0');
        file.seekg(std::streamoff(section.sh_offset));
        if (file.read(bytes.data(), std::streamsize(bytes.size()))) takeStamps(bytes, stamps);
        return true;
    }
    return true;
}

std::string stampMismatch(const std::vector<JPluginStamp>& stamps) {
    const JPluginStamp host = JPluginStamp::ofThisBuild();
    const std::string oldAbiFlag = "-D_GLIBCXX_USE_CXX11_ABI=0";
    const std::string rebuild = ": rebuild it against this host's SDK";
    for (const JPluginStamp& stamp : stamps) {
        if (stamp.sdkMajor != host.sdkMajor)
            return "was built for version " + std::to_string(stamp.sdkMajor) +
                   " of the SDK; this host is version " + std::to_string(host.sdkMajor) + rebuild;
        // The flag that selects libstdc++'s old ABI is the one difference a
        // plug-in's own build makes: say which way to change it.
        if (stamp.cxx11Abi == 0 && host.cxx11Abi == 1)
            return "was built with " + oldAbiFlag + ": remove the flag";
        if (stamp.cxx11Abi == 1 && host.cxx11Abi == 0)
            return "was built without " + oldAbiFlag + ", which this host was built with: add the flag";
        if (stamp.cxx11Abi != host.cxx11Abi)
            return "was built with " + libraryName(stamp.cxx11Abi) + "; this host with " +
                   libraryName(host.cxx11Abi) + rebuild;
    }
    return std::string();
}
