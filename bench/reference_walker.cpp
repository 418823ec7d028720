// The floor that any scanner of apparent sizes pays, to compare whole
// scanners against: getdents64 and one fstatat per entry that is not a
// folder, relative to the folder's descriptor, one fstat per folder to stay
// on the root's file system, links never followed, regular files counted
// once per inode, and nothing kept but three totals.
//
// With one thread (the default) it walks depth first; with N threads they
// share one stack of folders already opened, each opened relative to the
// folder that listed it, so that no thread waits while a folder does.
//
// usage: quarvel-reference-walker [--threads N] PATH

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t batchSize = 256 * 1024;

// A regular file with more than one name, counted once after the walk.
struct LinkedFile {
    dev_t device;
    ino_t inode;
    std::uint64_t size;
    bool operator<(const LinkedFile& other) const {
        return std::tie(device, inode) < std::tie(other.device, other.inode);
    }
    bool operator==(const LinkedFile& other) const { return device == other.device && inode == other.inode; }
};

struct Totals {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::vector<LinkedFile> linked;
    // A folder could not be opened for want of descriptors: a floor that
    // skipped part of the tree would read too low.
    bool ranOutOfDescriptors = false;

    // A subfolder opened relative to its parent and counted, or -1 when it
    // cannot be opened or lies on another file system.
    int openSubfolder(int folder, const char* name, dev_t device) {
        const int sub = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            ranOutOfDescriptors = ranOutOfDescriptors || errno == EMFILE;
            return -1;
        }
        struct stat status;
        if (fstat(sub, &status) != 0 || status.st_dev != device) {
            close(sub);
            return -1;
        }
        ++folders;
        return sub;
    }

    void addEntry(int folder, const char* name) {
        struct stat status;
        if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
            return;
        }
        if (status.st_nlink > 1) {
            linked.push_back({status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size)});
            return;
        }
        ++files;
        bytes += static_cast<std::uint64_t>(status.st_size);
    }
};

bool isDotOrDotDot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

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
            if (isDotOrDotDot(entry->d_name)) {
                continue;
            }
            if (entry->d_type != DT_DIR) {
                totals.addEntry(folder, entry->d_name);
                continue;
            }
            const int sub = totals.openSubfolder(folder, entry->d_name, device);
            if (sub >= 0) {
                walk(sub, depth + 1);
                close(sub);
            }
        }
    }
}

// N threads over one stack of open folders. A thread lists one folder at a
// time, opens its subfolders as it meets them and hands each batch of them
// to the stack, so that others can start on them while it goes on.
class SharedWalk {
  public:
    SharedWalk(dev_t device, int root) : device(device) { waiting.push_back(root); }

    void run(unsigned threads) {
        std::vector<Totals> perThread(threads);
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < threads; ++i) {
            try {
                helpers.emplace_back(&SharedWalk::work, this, std::ref(perThread[i]));
            } catch (const std::system_error& error) {
                std::fprintf(stderr, "quarvel-reference-walker: %u threads only: %s\n", i, error.what());
                break;
            }
        }
        work(perThread[0]);
        for (std::thread& helper : helpers) {
            helper.join();
        }
        for (Totals& part : perThread) {
            totals.folders += part.folders;
            totals.files += part.files;
            totals.bytes += part.bytes;
            totals.ranOutOfDescriptors = totals.ranOutOfDescriptors || part.ranOutOfDescriptors;
            totals.linked.insert(totals.linked.end(), part.linked.begin(), part.linked.end());
        }
    }

    Totals totals;

  private:
    void work(Totals& mine) {
        std::vector<char> buffer(batchSize);
        std::vector<int> found;
        for (;;) {
            int folder = -1;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return !waiting.empty() || busy == 0; });
                if (waiting.empty()) {
                    changed.notify_all();
                    return;
                }
                folder = waiting.back();
                waiting.pop_back();
                ++busy;
            }
            for (;;) {
                const ssize_t got = getdents64(folder, buffer.data(), batchSize);
                if (got <= 0) {
                    break;
                }
                for (ssize_t offset = 0; offset < got;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
                    offset += entry->d_reclen;
                    if (isDotOrDotDot(entry->d_name)) {
                        continue;
                    }
                    if (entry->d_type != DT_DIR) {
                        mine.addEntry(folder, entry->d_name);
                        continue;
                    }
                    const int sub = mine.openSubfolder(folder, entry->d_name, device);
                    if (sub >= 0) {
                        found.push_back(sub);
                    }
                }
                share(found);
            }
            close(folder);
            std::lock_guard lock(mutex);
            --busy;
            changed.notify_all();
        }
    }

    void share(std::vector<int>& found) {
        if (found.empty()) {
            return;
        }
        std::lock_guard lock(mutex);
        waiting.insert(waiting.end(), found.rbegin(), found.rend());
        found.clear();
        changed.notify_all();
    }

    const dev_t device;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> waiting; // open folders not yet listed; guarded by mutex
    unsigned busy = 0;        // threads listing a folder; guarded by mutex
};

// Folders wait open on the shared stack: as many descriptors as the system allows.
void raiseDescriptorLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

constexpr char usageText[] = "usage: quarvel-reference-walker [--threads N] PATH\n";

int usage() {
    std::fputs(usageText, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    unsigned threads = 1;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (argument == "--threads" && i + 1 < argc) {
            const std::string_view count = argv[++i];
            const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), threads);
            if (error != std::errc() || end != count.data() + count.size() || threads < 1 || threads > 1024) {
                return usage();
            }
        } else if (path == nullptr && !argument.starts_with("-")) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (path == nullptr) {
        return usage();
    }
    const int root = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    if (root < 0 || fstat(root, &status) != 0) {
        std::perror(path);
        return 1;
    }
    Totals totals;
    if (threads == 1) {
        Walker walker{status.st_dev, {}, {}};
        walker.walk(root, 0);
        close(root);
        totals = std::move(walker.totals);
    } else {
        raiseDescriptorLimit();
        SharedWalk walk(status.st_dev, root); // closes the root with the rest
        walk.run(threads);
        totals = std::move(walk.totals);
    }
    std::sort(totals.linked.begin(), totals.linked.end());
    totals.linked.erase(std::unique(totals.linked.begin(), totals.linked.end()), totals.linked.end());
    for (const LinkedFile& file : totals.linked) {
        ++totals.files;
        totals.bytes += file.size;
    }
    if (totals.ranOutOfDescriptors) {
        std::fprintf(stderr, "quarvel-reference-walker: ran out of file descriptors; the totals are short\n");
        return 1;
    }
    std::printf("%llu folders, %llu files, %llu bytes\n", static_cast<unsigned long long>(totals.folders),
                static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.bytes));
    return 0;
}
