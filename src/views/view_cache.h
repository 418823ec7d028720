#pragma once

#include "scan/scan_state.h"
#include "views/child_order.h"
#include "views/folder_map.h"
#include "views/folder_tree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the disk views keep between frames of one published tree: the child
// orders they share, the folder map's layout, the folder tree's rows and the
// selected folder. A published tree never changes, so all of it stays right
// until the results are published again. Much of it is raw pointers into the
// tree, which would point into freed memory, or into a new tree at a reused
// address, once the tree is let go of; so the views reach published results
// only through `take`, which forgets everything first when the results are
// not the ones it describes. It holds no owning reference to the tree, so it
// never keeps a released one alive. UI thread only.
struct ViewCache {
    // The figure the disk views show and sort by, as the user switched it;
    // kept from one tree to the next. Changed through showSizes.
    SizeKind sizes = SizeKind::Apparent;
    std::uint64_t generation = 0; // of the results everything below describes
    ChildOrders orders;
    FolderMap map;
    FolderTree tree;
    // The Folders tab's selection. It does not own the node; it is let go of
    // with the rest, as the tree it points into may still be being freed.
    // Changed through select.
    std::weak_ptr<FolderNode> selectedFolder;
    // With it, when a file is selected: where the file's record starts in
    // the selected folder's files; noFile when the folder itself is.
    std::size_t selectedFile = noFile;

    // The one gate from published results to the views: what `scan`
    // publishes now, with this cache brought up to date with it.
    std::shared_ptr<const ScanResults> take(const ScanState& scan);

    // Shows the figure `kind` from now on: what was sorted or laid out by the
    // other is forgotten at once, so the rest of this frame draws by it.
    void showSizes(SizeKind kind);

    // Selects a folder, or the file whose record starts at `file` in it,
    // and zooms the map into that folder (the one holding the file).
    void select(const std::shared_ptr<FolderNode>& folder, std::size_t file);

    // The folder the map shows, the root of the tree taken last or a folder
    // in it the map is zoomed into; null before any tree. Not owning.
    std::weak_ptr<FolderNode> zoomed;
    // The names from the root's down to `zoomed`'s, the breadcrumb above the
    // map; empty when no tree has been taken.
    const std::vector<std::string>& zoomedNames() const { return zoomedNames_; }
    // Zooms the map into `folder`, a folder of the tree taken last, and
    // selects it in the Folders tab.
    void zoomInto(const FolderNode& folder);
    // Zooms the map into the folder `level` names below the root (0: the
    // root) on the way to the zoomed one, and selects it.
    void zoomToLevel(std::size_t level);
    // One level up, to the folder that holds the zoomed one; nothing at the root.
    void zoomOut();

  private:
    // Forgets what was kept of other results than `published`, and finds
    // the selection again in its tree.
    void follow(const ScanResults& published);

    // The selection by name, from the root's (the scanned path) down, and
    // the file's name when a file is selected: a running scan publishes a
    // new tree a few times a second, and the selection stays on the same
    // folder or file from one to the next, into the finished tree and into
    // the next scan's, until a finished tree has no such folder or file.
    std::vector<std::string> selectedNames;
    std::string selectedFileName;
    // The zoom by name, as the selection, from the root's down: a running
    // scan's copies keep it, showing the nearest folder above it that they
    // hold; a finished tree trims it to the nearest folder it holds.
    std::vector<std::string> zoomNames;
    std::vector<std::string> zoomedNames_;
    // The root of the tree taken last, where a zoom by name starts from.
    std::weak_ptr<FolderNode> root_;

    // Shows the folder that `zoomNames` leads to, or the nearest one above it.
    void findZoom(bool trim);
};
