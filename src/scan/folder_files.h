#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

enum class CategoryId : std::int32_t;

// One file of a folder, as the folder's records give it back. The name
// points into the records: valid while they are and unchanged.
struct FileRecord {
    std::string_view name;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0; // what it takes up on the disk
    CategoryId category{};
};

// A folder's own files, packed one after another in one block of memory
// that also holds their count: a byte for the category, the size and then
// the size on disk each in as few bytes as it needs (seven bits a byte, the
// high bit saying another follows), the name and a NUL, which no file name
// holds. A folder may hold a million files, and a record of its own per file
// would cost more than most names do; a folder keeps only a pointer, null
// while it has no files. A record is reached by where it starts, its offset,
// which stays the same for as long as no record is removed.
class FolderFiles {
  public:
    // `name` holds no NUL. Throws std::bad_alloc when there is no room.
    void add(std::string_view name, std::uint64_t size, std::uint64_t allocated, CategoryId category);

    // Removes the records at these places in the order they are held (the
    // first is 0), keeping the order of the rest. Places past the last
    // record, or given twice, are ignored.
    void removeAt(std::vector<std::uint32_t> places);

    // Gives back the room kept for records to come.
    void shrink() noexcept;

    // The same records in a block of their own, with no room to spare.
    // Throws std::bad_alloc when there is no room.
    FolderFiles copy() const;

    // The same records, held by both: neither changes while the other holds
    // them, since a change to either first makes it a block of its own (and
    // may throw std::bad_alloc). A tree copied again and again while a scan
    // grows it, or edited after it, so holds each folder's files once. Any
    // thread may share or let go of a block that no thread changes.
    FolderFiles share() const;

    std::size_t count() const;
    bool empty() const { return count() == 0; }

    // Offsets run from 0 (the first record, if any) to end(); next() steps
    // from one record to the one after it.
    std::size_t end() const;
    std::size_t next(std::size_t offset) const;
    FileRecord at(std::size_t offset) const;

  private:
    struct Header;
    struct FreeBlock {
        void operator()(Header* block) const;
    };
    const char* bytes() const;
    char* bytes();
    // Room for `more` bytes past the records, or throws.
    void reserveMore(std::size_t more);
    // Makes the block this one's own before a change, or throws.
    void ownAlone();

    std::unique_ptr<Header, FreeBlock> block_;
};
