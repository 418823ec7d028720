/*
 * Hashes each id to a slot and probes forward, wrapping at the end, until it meets the same id or
 * an empty slot. Growing comes before probing, so an empty slot is there to end the loop.
 */
#include "platform/windows/file_id_set.h"

namespace {

// File ids of one folder often differ in their low bits only: mix them all.
std::size_t slotOf(std::uint64_t id, std::size_t mask) {
    id ^= id >> 33;
    id *= 0xff51afd7ed558ccdULL;
    id ^= id >> 33;
    return static_cast<std::size_t>(id) & mask;
}

} // namespace

bool FileIdSet::insert(std::uint64_t id) {
    if (id == 0) {
        return true;
    }
    if ((count_ + 1) * 2 > slots_.size()) {
        grow();
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = slotOf(id, mask);; slot = (slot + 1) & mask) {
        if (slots_[slot] == id) {
            return false;
        }
        if (slots_[slot] == 0) {
            slots_[slot] = id;
            ++count_;
            return true;
        }
    }
}

void FileIdSet::grow() {
    // Doubling from 1024 keeps the size a power of two, which the mask in insert() needs.
    std::vector<std::uint64_t> old(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    old.swap(slots_);
    count_ = 0;
    for (const std::uint64_t id : old) {
        if (id != 0) {
            insert(id);
        }
    }
}
