// Generates the benchmark trees, the same on every run:
// - by default, at least 1,000,000 files in at least 100,000 folders, most of
//   them empty, some sparse, a few large sparse ones, with mixed extensions,
//   some hard links and some symbolic links;
// - with --folders, 200,000 folders (ten subfolders each, breadth first) and
//   20,000 empty files, one in every tenth folder: what a scan keeps per
//   folder shows;
// - with --chain, a chain of 100,000 nested folders, made relative to the
//   folder above, so that neither recursion nor the length of a path limits it;
// - with --wide, one folder of 1,000,000 empty files: what a scan holds while
//   it lists one large folder shows.
// Refuses to write into an existing folder it did not make; a finished tree
// is left as it is.
//
// usage: quarvel-make-tree [--folders | --chain | --wide] DIR

#include <cstdint>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int folderCount = 110000;
constexpr int largeFileCount = 30;
constexpr int bulkFolderCount = 5; // folders with thousands of entries, listed in many batches
constexpr int bulkFolderFiles = 20000;
constexpr int linkCount = 1000;
constexpr const char* finishedMarker = ".quarvel-bench-tree";
constexpr std::size_t heavyFolderCount = 200000; // below the root
constexpr int heavyFanOut = 10;
constexpr int heavyFileCount = 20000;
constexpr std::size_t heavyFileEvery = 10; // one file in every tenth folder
constexpr int chainDepth = 100000;
constexpr int wideFileCount = 1000000;

// A fixed-seed generator whose sequence is the same on every platform.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
};

const char* const extensions[] = {".txt",  ".jpg",  ".mp4",   ".log", ".exe",  ".dll", ".pdf", ".tmp",
                                  ".PNG",  ".DOCX", ".cache", ".o",   ".h",    ".cpp", ".so",  ".py",
                                  ".json", ".gz",   "",       ".md",  ".html", ".js",  ".mp3", ".bak"};

bool makeFile(int folder, const std::string& name, std::uint64_t size) {
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool sized = size == 0 || ftruncate(fd, static_cast<off_t>(size)) == 0;
    close(fd);
    return sized;
}

// A folder's descriptor, or -1 once the reason is said.
int openFolder(const std::string& path) {
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        std::perror(path.c_str());
    }
    return folder;
}

int makeMixedTree(const std::string& root) {
    Random random;
    std::vector<std::string> folders{root};
    std::vector<std::string> someFiles; // hard and symbolic links point at these
    std::uint64_t files = 0;
    // Breadth first: each folder gets 0 to 9 subfolders (at least 2 near the
    // top, so that no branch dies early) until the count is reached.
    for (std::size_t next = 0; next < folders.size(); ++next) {
        const std::string path = folders[next];
        const int folder = openFolder(path);
        if (folder < 0) {
            return 1;
        }
        const int subfolders = static_cast<int>(next < 1000 ? 2 + random.below(8) : random.below(10));
        for (int i = 0; i < subfolders && folders.size() < folderCount; ++i) {
            const std::string name = "dir" + std::to_string(folders.size());
            if (mkdirat(folder, name.c_str(), 0755) != 0) {
                std::perror(name.c_str());
                return 1;
            }
            folders.push_back(path + "/" + name);
        }
        const int fileCount = static_cast<int>(random.below(21));
        for (int i = 0; i < fileCount; ++i) {
            const std::string name =
                "file" + std::to_string(files) + extensions[random.below(std::size(extensions))];
            const std::uint64_t size = random.below(100) < 15 ? random.below(1 << 20) : 0;
            if (!makeFile(folder, name, size)) {
                std::perror(name.c_str());
                return 1;
            }
            if (random.below(500) == 0) {
                someFiles.push_back(path + "/" + name);
            }
            ++files;
        }
        close(folder);
    }
    for (int i = 0; i < bulkFolderCount; ++i) {
        const std::string path = folders[random.below(folders.size())] + "/bulk" + std::to_string(i);
        const int folder =
            mkdir(path.c_str(), 0755) == 0 ? open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (folder < 0) {
            std::perror(path.c_str());
            return 1;
        }
        folders.push_back(path);
        for (int j = 0; j < bulkFolderFiles; ++j, ++files) {
            if (!makeFile(folder,
                          "entry" + std::to_string(j) + extensions[random.below(std::size(extensions))], 0)) {
                std::perror(path.c_str());
                return 1;
            }
        }
        close(folder);
    }
    for (int i = 0; i < largeFileCount; ++i) {
        const std::string& folder = folders[random.below(folders.size())];
        const std::uint64_t size = (60ull << 20) + random.below(4ull << 30);
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || !makeFile(fd, "large" + std::to_string(i) + ".mkv", size)) {
            std::perror(folder.c_str());
            return 1;
        }
        close(fd);
        ++files;
    }
    for (int i = 0; i < linkCount && !someFiles.empty(); ++i) {
        const std::string& target = someFiles[random.below(someFiles.size())];
        const std::string& folder = folders[random.below(folders.size())];
        const std::string number = std::to_string(i);
        if (link(target.c_str(), (folder + "/hardlink" + number).c_str()) != 0 ||
            symlink(target.c_str(), (folder + "/symlink" + number).c_str()) != 0) {
            std::perror(("link " + number).c_str());
            return 1;
        }
    }
    std::printf("make-tree: %zu folders, %llu files, %d hard and %d symbolic links in %s\n", folders.size(),
                static_cast<unsigned long long>(files), linkCount, linkCount, root.c_str());
    return 0;
}

int makeFolderHeavyTree(const std::string& root) {
    std::vector<std::string> folders{root};
    int files = 0;
    // Breadth first, so the tree is only six levels deep.
    for (std::size_t next = 0; next < folders.size(); ++next) {
        const std::string path = folders[next];
        const int folder = openFolder(path);
        if (folder < 0) {
            return 1;
        }
        for (int i = 0; i < heavyFanOut && folders.size() <= heavyFolderCount; ++i) {
            const std::string name = "dir" + std::to_string(folders.size());
            if (mkdirat(folder, name.c_str(), 0755) != 0) {
                std::perror(name.c_str());
                return 1;
            }
            folders.push_back(path + "/" + name);
        }
        if (next % heavyFileEvery == 0 && files < heavyFileCount &&
            !makeFile(folder, "file" + std::to_string(files++) + ".txt", 0)) {
            std::perror(path.c_str());
            return 1;
        }
        close(folder);
    }
    std::printf("make-tree: %zu folders, %d files in %s\n", folders.size(), files, root.c_str());
    return 0;
}

int makeChain(const std::string& root) {
    int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int depth = 0; depth < chainDepth && folder >= 0; ++depth) {
        const int next =
            mkdirat(folder, "d", 0755) == 0 ? openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        close(folder);
        folder = next;
    }
    if (folder < 0) {
        std::perror(("make-tree: cannot make the chain in " + root).c_str());
        return 1;
    }
    close(folder);
    std::printf("make-tree: a chain of %d nested folders in %s\n", chainDepth, root.c_str());
    return 0;
}

int makeWideFolder(const std::string& root) {
    if (mkdir((root + "/wide").c_str(), 0755) != 0) {
        std::perror((root + "/wide").c_str());
        return 1;
    }
    const int folder = openFolder(root + "/wide");
    if (folder < 0) {
        return 1;
    }
    for (int i = 0; i < wideFileCount; ++i) {
        if (!makeFile(folder, "file" + std::to_string(i) + ".dat", 0)) {
            std::perror(("make-tree: cannot fill " + root + "/wide").c_str());
            close(folder);
            return 1;
        }
    }
    close(folder);
    std::printf("make-tree: a folder of %d files in %s/wide\n", wideFileCount, root.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    static constexpr char usage[] = "usage: quarvel-make-tree [--folders | --chain | --wide] DIR\n";
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    const std::string mode = argc == 3 ? argv[1] : "";
    // A DIR that looks like an option is a mistake, never a folder to fill.
    if ((argc != 2 && argc != 3) ||
        (argc == 3 && mode != "--folders" && mode != "--chain" && mode != "--wide") ||
        argv[argc - 1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string root = argv[argc - 1];
    if (access((root + "/" + finishedMarker).c_str(), F_OK) == 0) {
        std::printf("make-tree: %s is already there\n", root.c_str());
        return 0;
    }
    if (mkdir(root.c_str(), 0755) != 0) {
        std::perror(("make-tree: cannot make " + root + " (it must not exist yet)").c_str());
        return 1;
    }
    const int made = mode == "--folders" ? makeFolderHeavyTree(root)
                     : mode == "--chain" ? makeChain(root)
                     : mode == "--wide"  ? makeWideFolder(root)
                                         : makeMixedTree(root);
    if (made != 0) {
        return made;
    }
    if (!makeFile(AT_FDCWD, root + "/" + finishedMarker, 0)) {
        std::perror(finishedMarker);
        return 1;
    }
    return 0;
}
