#pragma once

#include "common/colors.h"
#include "scan/folder_files.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The records a scan produces. Plain data: no locks, no threads; what may
// touch them when is said by ScanState, which publishes them.

enum class CategoryId : std::int32_t { Application = 0, Media = 1, Document = 2, Junk = 3, Other = 4 };
inline constexpr int categoryCount = 5;

// The row label of a category; a value outside 0..4 is labelled as Other.
const char* categoryLabel(CategoryId category);
// The one colour every view draws a category in; a value outside 0..4 takes Other's.
Rgba categoryColor(CategoryId category);

struct CategoryStats {
    std::string label;
    std::uint64_t totalSize = 0;
    std::uint64_t fileCount = 0;
    std::uint64_t allocatedSize = 0; // what the files take up on the disk
};

struct LargeFileEntry {
    std::string path;
    std::uint64_t size = 0;
    CategoryId category = CategoryId::Other;
    std::uint64_t allocatedSize = 0; // what it takes up on the disk
};

// Which of two figures a size is: what the files read as (their apparent
// size), or what they take up on the disk (allocated blocks; less for a
// sparse or compressed file, more for a small one, none for a file kept only
// in the cloud), which is what deleting them frees.
enum class SizeKind : std::uint8_t { Apparent, OnDisk };

inline std::uint64_t sizeOf(const CategoryStats& row, SizeKind kind) {
    return kind == SizeKind::OnDisk ? row.allocatedSize : row.totalSize;
}

inline std::uint64_t sizeOf(const LargeFileEntry& file, SizeKind kind) {
    return kind == SizeKind::OnDisk ? file.allocatedSize : file.size;
}

// What a folder of the tree stands for. Only a Folder is entered: the others
// are met in their parent's listing and count 0 B.
enum class FolderKind : std::uint8_t {
    Folder,
    Link,            // a link to a folder (on Windows a junction too): not followed
    OtherFileSystem, // another file system is mounted there: the scan stays on its own
};

// One folder of a scanned tree. Parents own their children; `parent` owns
// nothing, so the whole tree goes when the last reference to its root goes.
// Once published a node never changes again, but for `parent` when a tree
// edited after its scan takes the folder over (tree_edit.h). A folder keeps only its own
// name (the root: the path the scan started from) and builds its path from
// the folders above it when asked, so a tree costs memory in proportion to
// its folders, whatever their depth; its files, when kept, are packed
// records, not nodes.
struct FolderNode {
    FolderNode() = default;
    // Frees the folders below without recursion, so no depth overflows the stack.
    ~FolderNode();
    FolderNode(const FolderNode&) = delete;
    FolderNode& operator=(const FolderNode&) = delete;

    // The folder's full path, from the root's name down; as long as the
    // depth, not its square.
    std::string path() const;

    std::string name;
    std::uint64_t totalSize = 0;     // the files' sizes, as they read
    std::uint64_t allocatedSize = 0; // what the same files take up on the disk
    std::uint64_t fileCount = 0;
    std::array<std::uint64_t, categoryCount> categorySize{};
    std::vector<std::shared_ptr<FolderNode>> children; // in the order the walk met them
    // In a running scan's tree (ScanResults::live), the walk's own folder,
    // which goes on changing: take only its name and its parent from it.
    FolderNode* parent = nullptr;
    // Part of what the folder itself holds could not be read (it could not
    // be opened or listed, or entries in it could not be examined), so its
    // totals leave that part out.
    bool unreadable = false;
    FolderKind kind = FolderKind::Folder;
    // The folder's own files, each counted here (a file with several names
    // under the one it counts under), when the scan kept them: none for a
    // scan that keeps totals only.
    FolderFiles files;
    // The scan had not finished this folder when the tree was taken: its
    // totals hold what had been found below it so far. Only in the trees a
    // running scan shows; never in the tree it publishes at its end.
    bool walking = false;
};

// A new folder with `folder`'s name, figures, marks and parent, and its
// file records when `withFiles` (shared: see FolderFiles::share); without
// children. Throws std::bad_alloc when there is no room.
std::shared_ptr<FolderNode> copyOfFolderAlone(const FolderNode& folder, bool withFiles);

// The path of the entry `name` of `folder`.
std::string pathOfFile(const FolderNode& folder, std::string_view name);

inline std::uint64_t sizeOf(const FileRecord& file, SizeKind kind) {
    return kind == SizeKind::OnDisk ? file.allocated : file.size;
}

inline std::uint64_t sizeOf(const FolderNode& folder, SizeKind kind) {
    return kind == SizeKind::OnDisk ? folder.allocatedSize : folder.totalSize;
}
