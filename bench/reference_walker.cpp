// The floor that any scanner of apparent sizes pays, to compare whole
// scanners against: one thread, getdents64 and one fstatat per entry that is
// not a folder, relative to the folder's descriptor, one fstat per folder to
// stay on the root's file system, and nothing kept but three totals.
//
// usage: quarvel-reference-walker PATH

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Totals {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

constexpr std::size_t batchSize = 256 * 1024;

struct Walker {
    dev_t device;
    Totals totals;
    std::vector<std::vector<char>> buffers; // one per depth, reused by every folder at that depth

    void walk(int folder, std::size_t depth);
};

void Walker::walk(int folder, std::size_t depth) {
    if (buffers.size() <= depth) {
        buffers.emplace_back(batchSize);
    }
    // The buffer itself stays put when deeper levels add theirs.
    char* const buffer = buffers[depth].data();
    for (;;) {
        const ssize_t got = getdents64(folder, buffer, batchSize);
        if (got <= 0) {
            return;
        }
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
                continue;
            }
            if (entry->d_type == DT_DIR) {
                const int sub = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                struct stat status;
                if (sub >= 0 && fstat(sub, &status) == 0 && status.st_dev == device) {
                    ++totals.folders;
                    walk(sub, depth + 1);
                }
                if (sub >= 0) {
                    close(sub);
                }
                continue;
            }
            struct stat status;
            if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
                ++totals.files;
                totals.bytes += static_cast<std::uint64_t>(status.st_size);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quarvel-reference-walker PATH\n");
        return 2;
    }
    const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    if (root < 0 || fstat(root, &status) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    Walker walker{status.st_dev, {}, {}};
    walker.walk(root, 0);
    close(root);
    const Totals& totals = walker.totals;
    std::printf("%llu folders, %llu files, %llu bytes\n", static_cast<unsigned long long>(totals.folders),
                static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.bytes));
    return 0;
}
