/*
 * Checks the command-line scan from its arguments to its output, without walking a real disk.
 * Arguments are parsed into options whose error text is empty on success. Reports are made from a
 * hand-built snapshot, then read back as parsed JSON or searched as text, with tests changing
 * their own copy to add odd names, unreadable folders or links. The snapshot lists its folders
 * smallest first, so the sorting has to come from the report. The last tests build very deep
 * folder chains and write or free them on a small stack, where one call per level would overflow.
 */
#include "cli/scan_command.h"
#include "platform/directory_walk.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

TEST(ScanCommandArgumentsTest, AcceptsTheDocumentedForms) {
    struct Case {
        std::vector<std::string> arguments;
        bool json;
        int depth;
        std::string path;
    };
    // Options may stand before or after the path, and without any the result is a text report of
    // depth 1 with an empty path. After "--" everything is a path, so "-odd-name" is accepted, and
    // a lone "-" is a path as well.
    const Case cases[] = {
        {{}, false, 1, ""},
        {{"/srv"}, false, 1, "/srv"},
        {{"--json"}, true, 1, ""},
        {{"--depth", "3", "/srv", "--json"}, true, 3, "/srv"},
        {{"--depth", "-1"}, false, -1, ""},
        {{"--depth", "0", "--", "-odd-name"}, false, 0, "-odd-name"},
        {{"-"}, false, 1, "-"},
    };
    for (const auto& c : cases) {
        const ScanCommandOptions options = parseScanCommandArguments(c.arguments);
        EXPECT_EQ(options.error, "") << testing::PrintToString(c.arguments);
        EXPECT_EQ(options.json, c.json);
        EXPECT_EQ(options.depth, c.depth);
        EXPECT_EQ(options.path, c.path);
        EXPECT_FALSE(options.help);
    }
    // 0 means that no thread count was given; it cannot be confused with a choice, because
    // "--threads 0" is rejected.
    EXPECT_EQ(parseScanCommandArguments({}).threads, 0u);
    EXPECT_EQ(parseScanCommandArguments({"--threads", "1"}).threads, 1u);
    EXPECT_EQ(parseScanCommandArguments({"--threads", "16", "/srv"}).threads, 16u);
    EXPECT_TRUE(parseScanCommandArguments({"--help"}).help);
    EXPECT_TRUE(parseScanCommandArguments({"--version"}).version);
    EXPECT_FALSE(parseScanCommandArguments({"--", "--version"}).version);
}

TEST(ScanCommandArgumentsTest, RejectsBadOptions) {
    // Covers unknown options, a missing or empty value, a second path, values outside the range
    // and numbers with trailing letters, such as "2x", which a lenient conversion would read as 2.
    const std::vector<std::vector<std::string>> bad = {
        {"--jsn"},           {"-j"},
        {"--depth"},         {"--depth", "x"},
        {"--depth", "-2"},   {"a", "b"},
        {"--depth", "2x"},   {"--depth", "99999999999"},
        {"--depth", ""},     {"--threads"},
        {"--threads", "0"},  {"--threads", "-1"},
        {"--threads", "2x"}, {"--threads", "5000"},
    };
    for (const auto& arguments : bad) {
        // Only the presence of an error is checked here; the exact wording for numbers has its own
        // test.
        EXPECT_NE(parseScanCommandArguments(arguments).error, "") << testing::PrintToString(arguments);
    }
}

// root (1100 bytes, 12288 on disk) with "small" (100, 8192 on disk) and
// "big" (1000, 4096 on disk, holding "inner" 600, 4096 on disk), listed in
// that walk order.
ScanSnapshot sampleSnapshot() {
    auto root = std::make_shared<FolderNode>();
    root->name = "/data";
    // Links a new folder both ways: the parent owns the child through its shared pointer, while
    // the child points back with a raw one. The returned raw pointer stays valid only as long as
    // the tree does.
    const auto addChild = [](FolderNode& parent, const std::string& name, std::uint64_t size,
                             std::uint64_t allocated) {
        auto child = std::make_shared<FolderNode>();
        child->name = name;
        child->totalSize = size;
        child->allocatedSize = allocated;
        child->fileCount = 1;
        child->categorySize[static_cast<int>(CategoryId::Other)] = size;
        child->parent = &parent;
        parent.children.push_back(child);
        return child.get();
    };
    addChild(*root, "small", 100, 8192);
    FolderNode* big = addChild(*root, "big", 1000, 4096);
    addChild(*big, "inner", 600, 4096);
    // Totals are set by hand because nothing here adds them up. A folder's size includes what lies
    // below it, so the root holds 100 + 1000 and the 600 of "inner" is already within "big"; on
    // disk it is 8192 + 4096.
    root->totalSize = 1100;
    root->allocatedSize = 12288;
    root->fileCount = 2;
    root->categorySize[static_cast<int>(CategoryId::Other)] = 1100;

    ScanSnapshot snapshot;
    snapshot.rootPath = "/data";
    snapshot.status = "Scan complete!";
    snapshot.filesScanned = 2;
    snapshot.bytesScanned = 1100;
    // Every category gets a row, even an empty one, since the reports show all of them; the row
    // for Other is then replaced with the real totals.
    for (int i = 0; i < categoryCount; ++i) {
        const auto id = static_cast<CategoryId>(i);
        snapshot.categories[id] = {categoryLabel(id), 0, 0};
    }
    snapshot.categories[CategoryId::Other] = {"Other", 1100, 2, 12288};
    // 62914560 bytes are exactly 60 MiB, with one block of 4096 more on disk. The file is far
    // larger than the folder totals, which does not matter because the reports take the list as it
    // is.
    snapshot.largeFiles = {{"/data/big/inner/movie.mkv", 62914560, CategoryId::Media, 62918656}};
    snapshot.largeFilesOnDisk = snapshot.largeFiles;
    snapshot.root = root;
    return snapshot;
}

TEST(ScanCommandArgumentsTest, ANumberTooLargeIsCalledTooLarge) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // Only a number above the upper limit is called too large. One below the lower limit gets the
    // message about the allowed range, even "-99999999999", which does not fit an int either.
    const Case cases[] = {
        {{"--depth", "99999999999"}, "--depth 99999999999 is too large: at most 2147483647"},
        {{"--depth", "2147483648"}, "--depth 2147483648 is too large: at most 2147483647"},
        {{"--depth", "-2"}, "--depth needs a whole number from -1 up, not '-2'"},
        {{"--depth", "-99999999999"}, "--depth needs a whole number from -1 up, not '-99999999999'"},
        {{"--threads", "1025"}, "--threads 1025 is too large: at most 1024"},
        {{"--threads", "99999999999"}, "--threads 99999999999 is too large: at most 1024"},
        {{"--threads", "0"}, "--threads needs a whole number from 1 to 1024, not '0'"},
        {{"--threads", "-5"}, "--threads needs a whole number from 1 to 1024, not '-5'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseScanCommandArguments(c.arguments).error, c.error)
            << testing::PrintToString(c.arguments);
    }
    // The limits themselves are allowed: the largest 32-bit int for the depth and 1024 for the
    // threads.
    EXPECT_EQ(parseScanCommandArguments({"--depth", "2147483647"}).depth, 2147483647);
    EXPECT_EQ(parseScanCommandArguments({"--threads", "1024"}).threads, 1024u);
}

TEST(ScanReportJsonTest, HasTheDocumentedShapeWithChildrenLargestFirst) {
    // A depth of -1 sets no limit, so "inner" on the second level is included.
    const auto document = nlohmann::json::parse(scanReportJson(sampleSnapshot(), -1));

    EXPECT_EQ(document["root"], "/data");
    EXPECT_EQ(document["status"], "Scan complete!");
    EXPECT_EQ(document["filesScanned"], 2);
    EXPECT_EQ(document["bytesScanned"], 1100);
    ASSERT_EQ(document["categories"].size(), 5u);
    for (int i = 0; i < categoryCount; ++i) {
        const auto& row = document["categories"][i];
        // Rows come in the order of their ids, so a reader may use the id as an index.
        EXPECT_EQ(row["id"], i);
        EXPECT_EQ(row["label"], categoryLabel(static_cast<CategoryId>(i)));
        // The parser keeps negative numbers as signed, so this also shows that no size was written
        // as a negative value.
        EXPECT_TRUE(row["totalSize"].is_number_unsigned());
        EXPECT_TRUE(row["allocatedSize"].is_number_unsigned());
        EXPECT_TRUE(row["fileCount"].is_number_unsigned());
    }
    EXPECT_EQ(document["categories"][4]["totalSize"], 1100);
    EXPECT_EQ(document["categories"][4]["allocatedSize"], 12288);
    ASSERT_EQ(document["largeFiles"].size(), 1u);
    EXPECT_EQ(document["largeFilesOnDisk"], document["largeFiles"]);
    EXPECT_EQ(document["largeFiles"][0], nlohmann::json({{"path", "/data/big/inner/movie.mkv"},
                                                         {"size", 62914560},
                                                         {"allocatedSize", 62918656},
                                                         {"category", 1}}));

    const auto& tree = document["tree"];
    EXPECT_EQ(tree["name"], "/data");
    EXPECT_EQ(tree["path"], "/data");
    EXPECT_EQ(tree["totalSize"], 1100);
    EXPECT_EQ(tree["allocatedSize"], 12288);
    EXPECT_EQ(tree["fileCount"], 2);
    // One number for each category, placed by its id: all 1100 bytes belong to Other at index 4.
    EXPECT_EQ(tree["categorySize"], nlohmann::json({0, 0, 0, 0, 1100}));
    ASSERT_EQ(tree["children"].size(), 2u);
    // "big" was added second but is the larger, so it comes first here.
    EXPECT_EQ(tree["children"][0]["name"], "big");
    EXPECT_EQ(tree["children"][1]["name"], "small");
    EXPECT_EQ(tree["children"][1]["allocatedSize"], 8192);
    // The expected path is joined with the program's own helper, so the test follows its rule for
    // separators.
    std::string inner = "/data";
    appendPathComponent(inner, "big");
    appendPathComponent(inner, "inner");
    EXPECT_EQ(tree["children"][0]["children"][0]["path"], inner);
    // A folder without children has an empty array, not a missing key, so readers need no special
    // case.
    EXPECT_EQ(tree["children"][0]["children"][0]["children"], nlohmann::json::array());
}

TEST(ScanReportJsonTest, KeysComeInTheDocumentedOrder) {
    // The order is checked in the raw text because a parsed nlohmann::json object sorts its keys
    // and would hide it.
    const std::string text = scanReportJson(sampleSnapshot(), 0);
    std::size_t last = 0;
    // The quotes are part of each search, so "largeFiles" cannot match the longer key
    // "largeFilesOnDisk".
    for (const char* key : {"\"root\"", "\"status\"", "\"filesScanned\"", "\"bytesScanned\"",
                            "\"unreadableFolders\"", "\"categories\"", "\"largeFiles\"", "\"tree\""}) {
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        // The opening brace comes before the first key, so even "root" is found past the starting
        // value 0.
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

TEST(ScanReportJsonTest, DepthLimitsTheTree) {
    const auto depthZero = nlohmann::json::parse(scanReportJson(sampleSnapshot(), 0));
    // At depth 0 the root remains, with its children left out and an empty array in their place.
    EXPECT_EQ(depthZero["tree"]["children"], nlohmann::json::array());
    const auto depthOne = nlohmann::json::parse(scanReportJson(sampleSnapshot(), 1));
    ASSERT_EQ(depthOne["tree"]["children"].size(), 2u);
    EXPECT_EQ(depthOne["tree"]["children"][0]["children"], nlohmann::json::array());
}

TEST(ScanReportJsonTest, InvalidUtf8BecomesTheReplacementCharacter) {
    ScanSnapshot snapshot = sampleSnapshot();
    // Neither byte forms valid UTF-8: E9 would need continuation bytes after it, and FF never
    // occurs. Each becomes its own U+FFFD, written EF BF BD.
    snapshot.largeFiles[0].path = "/data/caf\xE9\xFF.mkv";
    const std::string text = scanReportJson(snapshot, 0);
    const auto document = nlohmann::json::parse(text);
    EXPECT_EQ(document["largeFiles"][0]["path"], "/data/caf\xEF\xBF\xBD\xEF\xBF\xBD.mkv");
    const std::string valid = "/data/caf\xC3\xA9";
    snapshot.largeFiles[0].path = valid;
    EXPECT_EQ(nlohmann::json::parse(scanReportJson(snapshot, 0))["largeFiles"][0]["path"], valid);
}

// The bytes a "...Bytes" field holds.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    // Takes two digits for each byte, high half first: "2f64" gives "/d". A single digit left at
    // the end is ignored, and stoi throws if a pair does not start with a hex digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

TEST(ScanReportJsonTest, NamesAndPathsThatAreNotUtf8KeepTheirExactBytesBesideTheReadableText) {
    ScanSnapshot snapshot = sampleSnapshot();
    // The snapshot holds its tree as const, but the nodes were created as non-const objects, so
    // changing them through the cast is well defined. Each call of sampleSnapshot builds a new
    // tree, so other tests do not see the change.
    FolderNode& root = const_cast<FolderNode&>(*snapshot.root);
    // Three folders that differ only in bytes that are not UTF-8, and one
    // whose name is valid UTF-8 though it holds a control character.
    const std::vector<std::string> names = {"a\xff", "a\xfe", "a\x80", "tab\there"};
    for (const std::string& name : names) {
        auto child = std::make_shared<FolderNode>();
        child->name = name;
        child->parent = &root;
        root.children.push_back(child);
    }
    snapshot.largeFiles = {{"/data/a\xff/film.mkv", 70000000, CategoryId::Media},
                           {"/data/a\xfe/film.mkv", 60000000, CategoryId::Media},
                           {"/data/caf\xc3\xa9/film.mkv", 55000000, CategoryId::Media}};
    const auto document = nlohmann::json::parse(scanReportJson(snapshot, 1));

    // The extra field appears only where the readable text has lost something; "/data" is valid
    // UTF-8 and does without.
    EXPECT_FALSE(document.contains("rootBytes"));
    EXPECT_FALSE(document["tree"].contains("nameBytes"));
    std::map<std::string, std::string> shown; // exact name -> readable name
    for (const auto& child : document["tree"]["children"]) {
        const std::string readable = child["name"];
        if (!child.contains("nameBytes")) {
            // A child with a valid name under a valid root also has a valid path, so neither field
            // may appear.
            EXPECT_FALSE(child.contains("pathBytes")) << readable;
            shown[readable] = readable;
            continue;
        }
        const std::string exact = fromHex(child["nameBytes"]);
        std::string exactPath = "/data";
        appendPathComponent(exactPath, exact);
        // The path must be built from the exact name; joining the readable one would lose the
        // bytes again.
        EXPECT_EQ(fromHex(child["pathBytes"]), exactPath);
        shown[exact] = readable;
    }
    for (const std::string& name : names) {
        // The first three names all read as "a" and a replacement character. Finding each exact
        // name in the map shows that the hex field still tells them apart.
        ASSERT_EQ(shown.count(name), 1u) << testing::PrintToString(name);
    }
    EXPECT_EQ(shown["a\xff"], "a\xef\xbf\xbd") << "the readable name stays";
    EXPECT_EQ(shown["tab\there"], "tab\there") << "valid UTF-8 needs no bytes";
    EXPECT_EQ(shown["big"], "big");
    ASSERT_EQ(document["largeFiles"].size(), 3u);
    EXPECT_EQ(fromHex(document["largeFiles"][0]["pathBytes"]), "/data/a\xff/film.mkv");
    EXPECT_EQ(fromHex(document["largeFiles"][1]["pathBytes"]), "/data/a\xfe/film.mkv");
    EXPECT_FALSE(document["largeFiles"][2].contains("pathBytes"));
    EXPECT_EQ(document["largeFiles"][2]["path"], "/data/caf\xc3\xa9/film.mkv");
}

TEST(ScanReportJsonTest, ARootPathThatIsNotUtf8KeepsItsBytesToo) {
    ScanSnapshot snapshot = sampleSnapshot();
    FolderNode& root = const_cast<FolderNode&>(*snapshot.root);
    // The root path and the root node's name are separate fields, and the report writes both, so
    // both must change.
    snapshot.rootPath = root.name = "/d\xe9j\xe0";
    const auto document = nlohmann::json::parse(scanReportJson(snapshot, 0));

    EXPECT_EQ(document["root"], "/d\xef\xbf\xbdj\xef\xbf\xbd");
    // Two lower-case digits for each byte: 2f is "/", 64 is "d", e9 and e0 are the invalid bytes
    // and 6a is "j".
    EXPECT_EQ(document["rootBytes"], "2f64e96ae0");
    EXPECT_EQ(document["tree"]["nameBytes"], "2f64e96ae0");
    EXPECT_EQ(document["tree"]["pathBytes"], "2f64e96ae0");
}

TEST(ScanReportJsonTest, UnreadableFoldersAreCountedAndMarkedOnTheirNodesAlone) {
    ScanSnapshot snapshot = sampleSnapshot();
    // Index 1 is the position in walk order; in the report "big" is sorted to index 0, which is
    // where the checks below look for it.
    const_cast<FolderNode&>(*snapshot.root->children[1]).unreadable = true; // "big"
    snapshot.unreadableFolders = 1;
    const auto document = nlohmann::json::parse(scanReportJson(snapshot, -1));

    EXPECT_EQ(document["unreadableFolders"], 1);
    EXPECT_EQ(document["tree"]["children"][0]["name"], "big");
    EXPECT_EQ(document["tree"]["children"][0]["unreadable"], true);
    // For a readable folder the key is left out rather than written as false, and the mark passes
    // neither up to the root nor down to "inner".
    EXPECT_FALSE(document["tree"].contains("unreadable"));
    EXPECT_FALSE(document["tree"]["children"][1].contains("unreadable"));
    EXPECT_FALSE(document["tree"]["children"][0]["children"][0].contains("unreadable"));
    // The count, unlike the mark, is written even when it is 0.
    EXPECT_EQ(nlohmann::json::parse(scanReportJson(sampleSnapshot(), -1))["unreadableFolders"], 0);
}

TEST(ScanReportJsonTest, LinksAndOtherFileSystemsSayWhatTheyAreAndPlainFoldersSayNothing) {
    struct Case {
        FolderKind kind;
        const char* json;
    };
    for (const Case& c :
         {Case{FolderKind::Link, "link"}, Case{FolderKind::OtherFileSystem, "otherFileSystem"}}) {
        ScanSnapshot snapshot = sampleSnapshot();
        const_cast<FolderNode&>(*snapshot.root->children[1]).kind = c.kind; // "big"
        const auto document = nlohmann::json::parse(scanReportJson(snapshot, -1));

        EXPECT_EQ(document["tree"]["children"][0]["name"], "big");
        EXPECT_EQ(document["tree"]["children"][0]["kind"], c.json);
        // An ordinary folder has no "kind" at all, so its absence is what tells a reader that the
        // folder is plain.
        EXPECT_FALSE(document["tree"].contains("kind")) << c.json;
        EXPECT_FALSE(document["tree"]["children"][1].contains("kind")) << c.json;
        EXPECT_FALSE(document["tree"]["children"][0]["children"][0].contains("kind")) << c.json;
    }
}

TEST(ScanReportTextTest, OneLineSaysHowManyFoldersCouldNotBeRead) {
    ScanSnapshot snapshot = sampleSnapshot();
    // With no unreadable folders the whole line is dropped; it does not say 0.
    EXPECT_EQ(scanReportText(snapshot, 1).find("could not be read"), std::string::npos);
    snapshot.unreadableFolders = 3;
    const std::string report = scanReportText(snapshot, 1);
    // Searching across the line breaks also fixes the place of the line: right after the file
    // totals and before the categories.
    EXPECT_NE(report.find("Files:   2 files, 1 KB\nSkipped: 3 folders could not be read\n\nCategories\n"),
              std::string::npos)
        << report;
}

TEST(ScanReportTextTest, ShowsTotalsCategoriesTreeAndLargeFiles) {
    const std::string report = scanReportText(sampleSnapshot(), 1);

    EXPECT_NE(report.find("Root:    /data\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Status:  Scan complete!\n"), std::string::npos);
    EXPECT_NE(report.find("Files:   2 files, 1 KB\n"), std::string::npos);
    for (int i = 0; i < categoryCount; ++i) {
        EXPECT_NE(report.find(categoryLabel(static_cast<CategoryId>(i))), std::string::npos);
    }
    // Shares are taken of the root's total: 1000 of 1100 is 90.9% and 100 of 1100 is 9.1%.
    const std::size_t big = report.find("  90.9%    big\n");
    const std::size_t small = report.find("   9.1%    small\n");
    EXPECT_NE(big, std::string::npos) << report;
    EXPECT_LT(big, small);
    // The line break is needed in the search because the large file's path also contains "inner",
    // followed by a slash.
    EXPECT_EQ(report.find("inner\n"), std::string::npos) << "deeper than the depth asked for";
    EXPECT_NE(report.find("60.0 MB  Media (.mp4, .jpg, .mp3)   /data/big/inner/movie.mkv\n"),
              std::string::npos);
    EXPECT_NE(scanReportText(sampleSnapshot(), -1).find("inner\n"), std::string::npos);
}

TEST(ScanReportTextTest, OnDiskShowsAndSortsByWhatTheFilesTakeUpOnTheDisk) {
    ScanSnapshot snapshot = sampleSnapshot();
    // Reads as 100 GB and takes up nothing: on the list by size, not on disk.
    snapshot.largeFiles.insert(snapshot.largeFiles.begin(),
                               {"/data/sparse.img", 107374182400, CategoryId::Other, 0});
    const std::string report = scanReportText(snapshot, 1, SizeKind::OnDisk);
    EXPECT_NE(report.find("Files:   2 files, 1 KB, 12 KB on disk\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Other                           12 KB          2 files\n"), std::string::npos)
        << report;
    // On disk the order turns round: "small" takes 8192 of 12288 bytes, or 66.7%, and "big" takes
    // 4096, or 33.3%.
    const std::size_t small = report.find("  66.7%    small\n");
    const std::size_t big = report.find("  33.3%    big\n");
    EXPECT_NE(small, std::string::npos) << report;
    EXPECT_LT(small, big) << "largest on disk first";
    EXPECT_NE(report.find("Large files on disk, largest first\n     60.0 MB  Media (.mp4, .jpg, .mp3)   "
                          "/data/big/inner/movie.mkv\n"),
              std::string::npos)
        << report;
    // The on-disk report reads largeFilesOnDisk, and the sparse file was added to largeFiles
    // alone.
    EXPECT_EQ(report.find("sparse.img"), std::string::npos) << report;
    EXPECT_NE(scanReportText(snapshot, 1).find("sparse.img"), std::string::npos) << "listed by its size";
    EXPECT_EQ(parseScanCommandArguments({"--on-disk", "/data"}).sizes, SizeKind::OnDisk);
    // Sizes are the apparent ones unless --on-disk is given, the same default as in
    // scanReportText.
    EXPECT_EQ(parseScanCommandArguments({"/data"}).sizes, SizeKind::Apparent);
}

TEST(ScanReportTextTest, ACountOfOneIsSingular) {
    ScanSnapshot snapshot = sampleSnapshot();
    snapshot.filesScanned = 1;
    snapshot.unreadableFolders = 1;
    snapshot.categories[CategoryId::Other] = {"Other", 1100, 1, 12288};
    const std::string report = scanReportText(snapshot, 1);
    EXPECT_NE(report.find("Files:   1 file, 1 KB\nSkipped: 1 folder could not be read\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("   1 KB          1 file\n"), std::string::npos) << report;
    // Zero takes the plural, here in the rows of the empty categories.
    EXPECT_NE(report.find("    0 B          0 files\n"), std::string::npos) << report;
    // The space in front keeps the search from matching counts that merely end in 1, such as "11
    // files".
    EXPECT_EQ(report.find(" 1 files"), std::string::npos) << report;
    EXPECT_EQ(report.find(" 1 folders"), std::string::npos) << report;

    snapshot.filesScanned = 0;
    EXPECT_NE(scanReportText(snapshot, 1).find("Files:   0 files, 1 KB\n"), std::string::npos);
    // A used space of 0 leaves out the percentage, and an empty path leaves nothing after the
    // counts.
    EXPECT_EQ(progressLine(1, 10, 0, "", 80), "1 file, 10 B");
    EXPECT_EQ(progressLine(0, 0, 0, "", 80), "0 files, 0 B");
}

TEST(ScanReportTextTest, ControlCharactersInNamesCannotReachTheTerminal) {
    ScanSnapshot snapshot = sampleSnapshot();
    snapshot.largeFiles[0].path = "/data/\x1b]0;title\x07\n.mkv";
    const std::string report = scanReportText(snapshot, 0);
    EXPECT_EQ(report.find('\x1b'), std::string::npos);
    // The escape, the bell and the line break each become one "?", while the printable characters
    // between them stay. Without this, a file name could set the terminal's title or break the row
    // in two.
    EXPECT_NE(report.find("/data/?]0;title??.mkv"), std::string::npos);
}

TEST(ProgressLineTest, FitsTheTerminalAndKeepsTheEndOfThePath) {
    const std::string path = "/very/long/path/" + std::string(200, 'x') + "/file.txt";
    const std::string line = progressLine(1234, 2048, 4096, path, 80);
    // One column of the 80 stays free, since writing in the last one can make a terminal wrap the
    // line.
    EXPECT_EQ(line.size(), 79u);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the line. The share is 2048 of 4096 bytes.
    EXPECT_EQ(line.rfind("1234 files, 2 KB (50.0% of used space)  ...", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 9), "/file.txt");

    EXPECT_EQ(progressLine(5, 10, 0, "/a", 80), "5 files, 10 B  /a");
    // The three bytes e2 80 ae are one character, the right-to-left override, and give a single
    // "?"; the escape gives the second.
    EXPECT_EQ(progressLine(5, 10, 0, "/a\xe2\x80\xae\x1b", 80), "5 files, 10 B  /a??");
    // Cut inside a character of three bytes: what is left of it shows as '?'.
    const std::string cut = progressLine(5, 10, 0, "/" + std::string(60, 'y') + "\xe6\x97\xa5" + "z", 30);
    // A width of 30 leaves 29 bytes: 13 for the counts, 2 spaces, 3 dots and 11 of the path, which
    // are seven "y", the three-byte character and "z".
    EXPECT_EQ(cut, "5 files, 10 B  ..." + std::string(7, 'y') + "\xe6\x97\xa5z") << cut;
    // Of 19 bytes the counts and the gap take 15. The 4 left would hold the dots and one letter,
    // so the path is dropped altogether.
    EXPECT_EQ(progressLine(5, 10, 0, "/a/long/path/name", 20), "5 files, 10 B");
    // When even the counts do not fit, they are cut as well: the width limit comes before
    // completeness.
    EXPECT_LE(progressLine(5, 10, 100, "/a", 8).size(), 7u);
}

// Runs `work` on a thread with a stack of `stackBytes`, far smaller than a
// main thread's: a writer that recursed once per level would overflow it.
void runOnSmallStack(std::size_t stackBytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    // A failed ASSERT returns from this helper only, so the calling test goes on without the work
    // having been done.
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so the work has to travel through the void pointer.
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    // The thread uses the caller's function object by address, so the helper must not return
    // before the thread has ended. Joining also makes the results written by the thread visible to
    // the caller.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(ScanReportDepthTest, EveryLevelOfADeepChainIsWrittenWithoutRecursion) {
    // 3000 levels on the 128 KiB stack below leave less than 44 bytes for each level, too little
    // for a recursive writer's frames.
    constexpr int levels = 3000;
    ScanSnapshot snapshot;
    snapshot.rootPath = "/r";
    snapshot.categories = emptyCategoryRows();
    auto root = std::make_shared<FolderNode>();
    root->name = "/r";
    // Follows the deepest folder so far; the raw pointer is enough because each folder is owned by
    // its parent's children list.
    FolderNode* last = root.get();
    const std::string name(1, 'd');
    for (int i = 0; i < levels; ++i) {
        auto child = std::make_shared<FolderNode>();
        child->name = name;
        child->parent = last;
        child->totalSize = 1;
        last->children.push_back(child);
        last = child.get();
    }
    snapshot.root = root;
    std::string json;
    std::string text;
    // The strings live outside the work, so the results can be examined after the small stack is
    // gone.
    runOnSmallStack(128 * 1024, [&] {
        json = scanReportJson(snapshot, -1);
        text = scanReportText(snapshot, -1);
        root.reset(); // the snapshot's reference remains: freed below, on the main thread
    });

    const auto document = nlohmann::json::parse(json);
    // Walks down with a pointer rather than copying: copying a node would copy the whole chain
    // below it at each level.
    const nlohmann::json* node = &document["tree"];
    std::string expectedPath = "/r";
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ((*node)["children"].size(), 1u) << "level " << i;
        node = &(*node)["children"][0];
        appendPathComponent(expectedPath, "d");
    }
    // Checked at the deepest folder, where the path holds all 3000 components, so one lost on the
    // way down would show.
    EXPECT_EQ((*node)["path"], expectedPath);
    EXPECT_TRUE((*node)["children"].empty());
    // Each level indents by two spaces, so the deepest name has at least 6000 in front of it.
    EXPECT_NE(text.find(std::string(levels * 2, ' ') + "d\n"), std::string::npos);
}

TEST(FolderNodeTest, ADeepChainIsFreedWithoutRecursion) {
    auto root = std::make_shared<FolderNode>();
    // Watches the last folder without owning it, so it does not keep the folder alive.
    std::weak_ptr<FolderNode> deepest;
    FolderNode* last = root.get();
    for (int i = 0; i < 100000; ++i) {
        auto child = std::make_shared<FolderNode>();
        child->parent = last;
        last->children.push_back(child);
        last = child.get();
        deepest = child;
    }
    // root is the only owner left, so the whole chain is freed inside this call. 64 KiB for 100000
    // levels is less than one byte each, and nested destructors would overflow at once.
    runOnSmallStack(64 * 1024, [&] { root.reset(); });
    // The deepest folder is owned only through the chain above it, so its end shows that freeing
    // reached the bottom.
    EXPECT_TRUE(deepest.expired());
}

} // namespace
