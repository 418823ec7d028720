#include "views/view_cache.h"

std::shared_ptr<const ScanResults> ViewCache::take(const ScanState& scan) {
    std::shared_ptr<const ScanResults> results = scan.results();
    follow(results->generation);
    return results;
}

void ViewCache::showSizes(SizeKind kind) {
    if (kind == sizes) {
        return;
    }
    sizes = kind;
    orders.sortBy(kind);
    map.clear();
    tree.clear();
}

void ViewCache::follow(std::uint64_t published) {
    if (published == generation) {
        return;
    }
    generation = published;
    orders.clear();
    map.clear();
    tree.clear();
    selectedFolder.reset();
    selectedFile = noFile;
}
