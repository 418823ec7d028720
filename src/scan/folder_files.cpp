/*
 * Keeps a folder's file records packed in one heap block, a header followed by the record bytes,
 * and counts how many FolderFiles hold that block. Sharing only raises the count; every change
 * first passes through ownAlone, which copies a block that others hold. Records have no index, so
 * reading one means decoding it from its offset, and stepping to the next means finding the end of
 * its name. Growing and shrinking use realloc, so either may move the block and leave earlier name
 * views dangling.
 */
#include "scan/folder_files.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

// What the block holds before the records.
struct FolderFiles::Header {
    // Plain integers, so that realloc may move the header along with the records.
    std::size_t count;
    std::size_t used;     // bytes of records
    std::size_t capacity; // bytes of room for records
    std::size_t holders;  // reached only through std::atomic_ref
};

namespace {

constexpr unsigned char moreFollows = 0x80;
// The longest a number takes: ten bytes of seven bits.
constexpr std::size_t longestNumber = 10;

// Writes the lowest seven bits first: 300 becomes 0xAC 0x02. Zero still takes one byte, hence the
// do-while.
std::size_t appendNumber(char* at, std::uint64_t number) {
    std::size_t written = 0;
    do {
        const auto low = static_cast<unsigned char>(number & 0x7F);
        number >>= 7;
        at[written++] = static_cast<char>(number != 0 ? low | moreFollows : low);
    } while (number != 0);
    return written;
}

// Undoes appendNumber and leaves `at` just past the number: 0xAC 0x02 gives 44 + (2 << 7) = 300.
// It stops only at a byte with the high bit clear, so `at` must be where a number starts.
std::uint64_t readNumber(const char* bytes, std::size_t& at) {
    std::uint64_t number = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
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

Decoded decode(const char* bytes, std::size_t offset) {
    // Skips the category byte.
    std::size_t at = offset + 1;
    const std::uint64_t size = readNumber(bytes, at);
    const std::uint64_t allocated = readNumber(bytes, at);
    return {at, size, allocated};
}

std::atomic_ref<std::size_t> holdersOf(std::size_t& holders) {
    return std::atomic_ref<std::size_t>(holders);
}

} // namespace

void FolderFiles::FreeBlock::operator()(Header* block) const {
    // The last holder frees it, after every other holder's last read.
    if (holdersOf(block->holders).fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::free(block);
    }
}

const char* FolderFiles::bytes() const {
    return reinterpret_cast<const char*>(block_.get() + 1);
}

char* FolderFiles::bytes() {
    return reinterpret_cast<char*>(block_.get() + 1);
}

FolderFiles FolderFiles::copy() const {
    FolderFiles copied;
    if (empty()) {
        return copied;
    }
    void* block = std::malloc(sizeof(Header) + block_->used);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // From here `copied` owns the block, and its deleter reads `holders`, so the header is filled
    // in at once, before anything else can happen.
    copied.block_.reset(static_cast<Header*>(block));
    *copied.block_ = Header{block_->count, block_->used, block_->used, 1};
    std::memcpy(copied.bytes(), bytes(), block_->used);
    return copied;
}

FolderFiles FolderFiles::share() const {
    FolderFiles shared;
    if (block_) {
        // Relaxed is enough: this object's own hold keeps the block alive meanwhile.
        holdersOf(block_->holders).fetch_add(1, std::memory_order_relaxed);
        shared.block_.reset(block_.get());
    }
    return shared;
}

// If the copy throws, the assignment never happens and the shared block is still held.
void FolderFiles::ownAlone() {
    // Acquire: a holder that let go had finished reading before this changes it.
    if (block_ && holdersOf(block_->holders).load(std::memory_order_acquire) > 1) {
        *this = copy();
    }
}

std::size_t FolderFiles::count() const {
    return block_ ? block_->count : 0;
}

std::size_t FolderFiles::end() const {
    return block_ ? block_->used : 0;
}

void FolderFiles::reserveMore(std::size_t more) {
    // Must come before realloc, which could otherwise move the block away from its other holders.
    ownAlone();
    const std::size_t used = end();
    const std::size_t capacity = block_ ? block_->capacity : 0;
    if (used + more <= capacity) {
        return;
    }
    // Doubling keeps the number of moves small over many adds. With 11 bytes used of 27 and 27
    // more asked for, the room becomes max(38, 54) = 54.
    const std::size_t grown = std::max(used + more, capacity * 2);
    // With no block yet this acts as malloc; on failure the old block is untouched and still
    // owned.
    void* moved = std::realloc(block_.get(), sizeof(Header) + grown);
    if (moved == nullptr) {
        throw std::bad_alloc();
    }
    // A first block comes with an unset header.
    if (!block_) {
        static_cast<Header*>(moved)->count = 0;
        static_cast<Header*>(moved)->used = 0;
        static_cast<Header*>(moved)->holders = 1;
    }
    (void)block_.release(); // realloc has already freed it, or moved it to `moved`
    block_.reset(static_cast<Header*>(moved));
    block_->capacity = grown;
}

void FolderFiles::add(std::string_view name, std::uint64_t size, std::uint64_t allocated,
                      CategoryId category) {
    // Reserves for the longest possible numbers, so nothing below can run out of room or throw.
    // `name` must not point into this object's own records, which may move here.
    reserveMore(1 + 2 * longestNumber + name.size() + 1);
    char* at = bytes() + block_->used;
    std::size_t written = 0;
    at[written++] = static_cast<char>(category);
    written += appendNumber(at + written, size);
    written += appendNumber(at + written, allocated);
    std::memcpy(at + written, name.data(), name.size());
    written += name.size();
    at[written++] = '\0';
    block_->used += written;
    block_->count += 1;
}

void FolderFiles::removeAt(std::vector<std::uint32_t> places) {
    if (empty()) {
        return;
    }
    ownAlone();
    // Sorted and without repeats, the places can be matched in a single pass: {3, 1, 3} over five
    // records becomes {1, 3} and keeps 0, 2 and 4.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    auto gone = places.begin();
    std::size_t kept = 0;
    std::size_t write = 0;
    std::size_t place = 0;
    for (std::size_t read = 0; read < block_->used; ++place) {
        // Found before the move below, which may overwrite the record being read. `write` never
        // passes `read`, so records not yet read stay intact.
        const std::size_t after = next(read);
        if (gone != places.end() && *gone == place) {
            ++gone;
        } else {
            std::memmove(bytes() + write, bytes() + read, after - read);
            write += after - read;
            ++kept;
        }
        read = after;
    }
    // The room stays as it was until shrink is called.
    block_->used = write;
    block_->count = kept;
}

void FolderFiles::shrink() noexcept {
    if (!block_ || block_->capacity == block_->used) {
        return;
    }
    // A block that others hold cannot be resized in place, so this object takes an exact copy and
    // lets go of the shared one.
    if (holdersOf(block_->holders).load(std::memory_order_acquire) > 1) {
        try {
            *this = copy(); // no larger than the records
        } catch (const std::bad_alloc&) {
            // The shared block stays, room and all.
        }
        return;
    }
    // A smaller block that cannot be had leaves the larger one as it was.
    if (void* moved = std::realloc(block_.get(), sizeof(Header) + block_->used)) {
        (void)block_.release();
        block_.reset(static_cast<Header*>(moved));
        block_->capacity = block_->used;
    }
}

// `offset` must be the start of a record and less than end().
std::size_t FolderFiles::next(std::size_t offset) const {
    const Decoded decoded = decode(bytes(), offset);
    return decoded.nameStart + std::strlen(bytes() + decoded.nameStart) + 1;
}

FileRecord FolderFiles::at(std::size_t offset) const {
    const Decoded decoded = decode(bytes(), offset);
    const char* name = bytes() + decoded.nameStart;
    // Going through unsigned char keeps a category byte above 127 from turning negative.
    return {std::string_view(name, std::strlen(name)), decoded.size, decoded.allocated,
            static_cast<CategoryId>(static_cast<unsigned char>(bytes()[offset]))};
}
