// Frame-build time of the Overview and Folders tabs on a large in-memory
// tree: one full Dear ImGui frame (NewFrame to Render) without a window or
// renderer, as the frame loop builds it.
#include "app/app_state.h"
#include "benchmark_main.h"
#include "imgui.h"
#include "imgui_internal.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

namespace {

constexpr float windowWidth = 1200;
constexpr float windowHeight = 800;
constexpr std::size_t folderCount = 120000;
constexpr std::size_t largeFolderCount = 1000000;
constexpr std::size_t crowdSize = 10000;

using Node = std::shared_ptr<FolderNode>;

struct BenchTree {
    Node root;
    FolderNode* largest = nullptr; // the largest folder under the root
    FolderNode* crowded = nullptr; // a folder of crowdSize subfolders inside it
};

Node addFolder(FolderNode& parent, const std::string& name) {
    auto node = std::make_shared<FolderNode>();
    node->name = name;
    node->parent = &parent;
    parent.children.push_back(node);
    return node;
}

void addUp(FolderNode& node) {
    for (const Node& child : node.children) {
        addUp(*child);
        node.totalSize += child->totalSize;
        node.fileCount += child->fileCount;
        for (int i = 0; i < categoryCount; ++i) {
            node.categorySize[i] += child->categorySize[i];
        }
    }
}

// A tree shaped like a system drive: a dozen top-level folders, each folder
// with up to a dozen subfolders, breadth first until `folders` folders,
// file bytes of every category spread log-uniformly, and one folder holding
// `crowdSize` subfolders as package caches and mail stores do.
BenchTree makeBenchTree(std::size_t folders) {
    std::mt19937_64 random(20240611);
    BenchTree tree;
    tree.root = std::make_shared<FolderNode>();
    tree.root->name = std::string(1, '/');
    std::vector<FolderNode*> queue{tree.root.get()};
    std::vector<FolderNode*> all;
    std::size_t made = 1;
    for (std::size_t next = 0; next < queue.size() && made < folders - crowdSize; ++next) {
        const std::size_t fanout = next == 0 ? 12 : random() % 13;
        for (std::size_t i = 0; i < fanout && made < folders - crowdSize; ++i, ++made) {
            Node child = addFolder(*queue[next], std::string("folder") + std::to_string(made));
            queue.push_back(child.get());
            all.push_back(child.get());
        }
    }
    FolderNode* crowdParent = tree.root->children.front()->children.front().get();
    tree.crowded = addFolder(*crowdParent, "crowd").get();
    for (std::size_t i = 0; i < crowdSize; ++i) {
        all.push_back(addFolder(*tree.crowded, std::string("item") + std::to_string(i)).get());
    }
    std::uniform_real_distribution<double> exponent(10, 30);
    for (FolderNode* folder : all) {
        const auto bytes = static_cast<std::uint64_t>(std::pow(2.0, exponent(random)));
        folder->categorySize[random() % categoryCount] += bytes;
        folder->totalSize += bytes;
        folder->fileCount += 1 + random() % 20;
    }
    addUp(*tree.root);
    tree.largest = tree.root->children.front().get();
    for (const Node& child : tree.root->children) {
        if (child->totalSize > tree.largest->totalSize) {
            tree.largest = child.get();
        }
    }
    return tree;
}

const BenchTree& benchTree() {
    static const BenchTree tree = makeBenchTree(folderCount);
    return tree;
}

const BenchTree& largeBenchTree() {
    static const BenchTree tree = makeBenchTree(largeFolderCount);
    return tree;
}

class HeadlessGui {
  public:
    HeadlessGui() {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(windowWidth, windowHeight);
        io.DeltaTime = 1.0f / 60.0f;
        // What the OpenGL 3 back-end declares.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_RendererHasVtxOffset;
    }
    ~HeadlessGui() { ImGui::DestroyContext(context_); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    void frame(AppState& app) {
        ImGui::NewFrame();
        app.drawMainWindow(windowWidth, windowHeight);
        ImGui::Render();
    }

  private:
    ImGuiContext* context_;
};

void publish(AppState& app) {
    app.scan.publish(emptyCategoryRows(), {}, benchTree().root);
    app.driveStatus.queried = true;
    app.driveStatus.lastQuery = std::chrono::steady_clock::now() + std::chrono::hours(24);
    app.driveStatus.totalGb = 1000;
    app.driveStatus.usedGb = 500;
    app.driveStatus.usedPercent = 50;
}

ImGuiWindow* childWindow(const char* name) {
    for (ImGuiWindow* window : GImGui->Windows) {
        if (std::string(window->Name).find(name) != std::string::npos) {
            return window;
        }
    }
    return nullptr;
}

// The id Dear ImGui gives the tree node of `node`: its name hashed onto the
// ids of the folders above it, up to the tree pane's own.
ImGuiID treeNodeId(const FolderNode& node, ImGuiID paneId) {
    const ImGuiID seed = node.parent->parent == nullptr ? paneId : treeNodeId(*node.parent, paneId);
    return ImHashStr(node.name.c_str(), 0, seed);
}

void BM_OverviewFrame(benchmark::State& state) {
    HeadlessGui gui;
    AppState app;
    publish(app);
    // Over the map, so the hover test, the tooltip and the brightening run too.
    ImGui::GetIO().AddMousePosEvent(800, 400);
    gui.frame(app);
    for (auto _ : state) {
        gui.frame(app);
    }
}
BENCHMARK(BM_OverviewFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_FoldersFrame(benchmark::State& state) {
    HeadlessGui gui;
    AppState app;
    publish(app);
    app.activeTab = Tab::Folders;
    ImGui::GetIO().AddMousePosEvent(300, 400);
    gui.frame(app);
    ImGuiWindow* pane = childWindow("/##tree_");
    for (const FolderNode* open = benchTree().crowded; open != nullptr && open->parent != nullptr;
         open = open->parent) {
        pane->StateStorage.SetInt(treeNodeId(*open, pane->ID), 1);
    }
    for (const Node& child : benchTree().crowded->parent->children) {
        if (child.get() == benchTree().crowded) {
            app.views.selectedFolder = child;
        }
    }
    gui.frame(app);
    for (auto _ : state) {
        gui.frame(app);
    }
    state.counters["rows"] = static_cast<double>(benchTree().crowded->children.size());
}
BENCHMARK(BM_FoldersFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The frame that takes in a running scan's next copy of its tree, which
// comes a few times a second: everything the views keep of a tree is laid
// out and sorted again, here on a tree of a million folders.
void frameTakingNewCopies(benchmark::State& state, Tab tab) {
    HeadlessGui gui;
    AppState app;
    publish(app);
    app.activeTab = tab;
    ImGui::GetIO().AddMousePosEvent(tab == Tab::Overview ? 800 : 300, 400);
    const Node& root = largeBenchTree().root;
    app.scan.publishSoFar(emptyCategoryRows(), root, 0, nullptr);
    gui.frame(app);
    for (auto _ : state) {
        app.scan.publishSoFar(emptyCategoryRows(), root, 0, nullptr);
        gui.frame(app);
    }
}

void BM_OverviewFrameTakingANewCopy(benchmark::State& state) {
    frameTakingNewCopies(state, Tab::Overview);
}
BENCHMARK(BM_OverviewFrameTakingANewCopy)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_FoldersFrameTakingANewCopy(benchmark::State& state) {
    frameTakingNewCopies(state, Tab::Folders);
}
BENCHMARK(BM_FoldersFrameTakingANewCopy)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The layout alone of a tree of a million folders, in either layout, in the
// Overview's map area at 100 %: what the frame that takes in a running
// scan's new copy spends on the map.
void mapLayoutOfAMillionFolders(benchmark::State& state, MapLayout layout) {
    const FolderNode* root = largeBenchTree().root.get();
    std::size_t tiles = 0;
    for (auto _ : state) {
        const MapTiles laidOut = layoutFolderMap(root, 480, 111, 708, 653, SizeKind::Apparent, layout, 17);
        tiles = laidOut.size();
        benchmark::DoNotOptimize(laidOut.data());
    }
    state.counters["tiles"] = static_cast<double>(tiles);
}

void BM_MapLayoutStrips(benchmark::State& state) {
    mapLayoutOfAMillionFolders(state, MapLayout::Strips);
}
BENCHMARK(BM_MapLayoutStrips)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MapLayoutSquares(benchmark::State& state) {
    mapLayoutOfAMillionFolders(state, MapLayout::Squares);
}
BENCHMARK(BM_MapLayoutSquares)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A frame of the Overview while the mouse moves over the map, squares laid
// out: each frame the tile under the mouse changes, so the hit test, the
// frames of its folders and the tooltip are all redone; the layout is kept.
void BM_OverviewFrameHoveringSquares(benchmark::State& state) {
    HeadlessGui gui;
    AppState app;
    publish(app);
    app.mapLayout = MapLayout::Squares;
    gui.frame(app);
    int step = 0;
    for (auto _ : state) {
        ImGui::GetIO().AddMousePosEvent(step % 2 == 0 ? 700.0f : 1000.0f, step % 3 == 0 ? 300.0f : 600.0f);
        ++step;
        gui.frame(app);
    }
}
BENCHMARK(BM_OverviewFrameHoveringSquares)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
