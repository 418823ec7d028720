#include "scan/folder_files.h"

#include "platform/directory_walk.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char moreFollows = 0x80;

void appendNumber(std::string& packed, std::uint64_t number) {
    do {
        const auto low = static_cast<unsigned char>(number & 0x7F);
        number >>= 7;
        packed.push_back(static_cast<char>(number != 0 ? low | moreFollows : low));
    } while (number != 0);
}

std::uint64_t readNumber(const std::string& packed, std::size_t& at) {
    std::uint64_t number = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(packed[at++]);
        number |= static_cast<std::uint64_t>(byte & ~moreFollows) << shift;
        if ((byte & moreFollows) == 0) {
            return number;
        }
    }
}

// Where the name of the record at `offset` starts, and its sizes.
struct Decoded {
    std::size_t nameStart;
    std::uint64_t size;
    std::uint64_t allocated;
};

Decoded decode(const std::string& packed, std::size_t offset) {
    std::size_t at = offset + 1;
    const std::uint64_t size = readNumber(packed, at);
    const std::uint64_t allocated = readNumber(packed, at);
    return {at, size, allocated};
}

} // namespace

void FolderFiles::add(std::string_view name, std::uint64_t size, std::uint64_t allocated,
                      CategoryId category) {
    packed_.push_back(static_cast<char>(category));
    appendNumber(packed_, size);
    appendNumber(packed_, allocated);
    packed_.append(name);
    packed_.push_back('\0');
    ++count_;
}

void FolderFiles::removeAt(std::vector<std::uint32_t> places) {
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    auto gone = places.begin();
    std::size_t kept = 0;
    std::size_t write = 0;
    std::size_t place = 0;
    for (std::size_t read = 0; read < packed_.size(); ++place) {
        const std::size_t after = next(read);
        if (gone != places.end() && *gone == place) {
            ++gone;
        } else {
            std::memmove(packed_.data() + write, packed_.data() + read, after - read);
            write += after - read;
            ++kept;
        }
        read = after;
    }
    packed_.resize(write);
    count_ = kept;
}

std::size_t FolderFiles::next(std::size_t offset) const {
    const Decoded decoded = decode(packed_, offset);
    return packed_.find('\0', decoded.nameStart) + 1;
}

FileRecord FolderFiles::at(std::size_t offset) const {
    const Decoded decoded = decode(packed_, offset);
    const std::size_t nameEnd = packed_.find('\0', decoded.nameStart);
    return {std::string_view(packed_).substr(decoded.nameStart, nameEnd - decoded.nameStart), decoded.size,
            decoded.allocated, static_cast<CategoryId>(static_cast<unsigned char>(packed_[offset]))};
}

std::string pathOfFile(const FolderNode& folder, std::string_view name) {
    std::string path = folder.path();
    appendPathComponent(path, name);
    return path;
}
