#include "views/view_cache.h"

void ViewCache::follow(std::uint64_t published) {
    if (published == generation) {
        return;
    }
    generation = published;
    orders.clear();
    map.clear();
    tree.clear();
}
