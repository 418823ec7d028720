#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The file ids a walk has met, to count a file with several hard links once.
// Every file's id is kept (the listing gives no link counts), so the set is
// a flat open-addressing table of 8 bytes a slot, at most half full: about
// 16 to 32 bytes a file, against some 60 for a node-based set.
class FileIdSet {
  public:
    // True when `id` was not in the set yet. Id 0, which no file has, marks
    // an empty slot and is never kept.
    bool insert(std::uint64_t id);

  private:
    void grow();

    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};
