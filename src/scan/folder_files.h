#pragma once

#include "scan/scan_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One file of a folder, as the folder's records give it back. The name
// points into the records: valid while they are and unchanged.
struct FileRecord {
    std::string_view name;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0; // what it takes up on the disk
    CategoryId category = CategoryId::Other;
};

inline std::uint64_t sizeOf(const FileRecord& file, SizeKind kind) {
    return kind == SizeKind::OnDisk ? file.allocated : file.size;
}

// A folder's own files, packed one after another in one buffer: a byte for
// the category, the size and then the size on disk each in as few bytes as
// it needs (seven bits a byte, the high bit saying another follows), the
// name and a NUL, which no file name holds. A folder may hold a million files, and a record of its own per
// file would cost more than most names do. A record is reached by where it starts, its offset, which stays
// the same for as long as no record is removed.
class FolderFiles {
  public:
    // `name` holds no NUL.
    void add(std::string_view name, std::uint64_t size, std::uint64_t allocated, CategoryId category);

    // Removes the records at these places in the order they are held (the
    // first is 0), keeping the order of the rest. Places past the last
    // record, or given twice, are ignored.
    void removeAt(std::vector<std::uint32_t> places);

    // Gives back the room kept for records to come.
    void shrink() noexcept { packed_.shrink_to_fit(); }

    std::size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Offsets run from 0 (the first record, if any) to end(); next() steps
    // from one record to the one after it.
    std::size_t end() const { return packed_.size(); }
    std::size_t next(std::size_t offset) const;
    FileRecord at(std::size_t offset) const;

  private:
    std::string packed_;
    std::size_t count_ = 0;
};

// The path of the entry `name` of `folder`.
std::string pathOfFile(const FolderNode& folder, std::string_view name);
