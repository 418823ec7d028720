/*
 * Removes one file or folder, either through the shell to the Recycle Bin or for good, once it is
 * shown to be the item the user saw. A lookup records the item's identity, and each later request
 * walks the path again with reach and compares identities in reachShown, because no handle is kept
 * between requests. protection then asks whether the place may be touched, and nothing is changed
 * before both checks pass. The recycling path tries IFileOperation and falls back on
 * SHFileOperationW. Permanent deletion empties a folder depth first through the stack of levels in
 * Deletion, then deletes the folder itself by the same deleteEntry that its entries go through.
 */
#include "platform/item_removal.h"

#include "platform/refusal_words.h"
#include "platform/windows/folder_listing.h"
#include "platform/windows/protected_folders.h"
#include "platform/windows/reparse_rules.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <string_view>
#include <utility>
#include <vector>
#include <windows.h>

// The folders on the item's path are held open, each checked not to be a
// link, and shared with no one who would delete or rename them, so that the
// path keeps leading where it was checked to lead while the item is
// removed; the item itself is opened as itself, never through a link.

namespace {

// Asks for no exclusivity, so that an open is not refused merely because someone else already has
// the item open for reading, writing or deletion.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Others may read and write, but not rename or delete, what is held.
constexpr DWORD shareButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Windows opens a folder with CreateFileW only when backup semantics are asked for, and follows a
// link unless the reparse point flag is given, so both are needed to hold a folder or a link
// itself.
constexpr DWORD asItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
// Progress is reported once per this many removed entries, which keeps the callback from being run
// for each small file.
constexpr std::uint64_t progressStep = 256;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Gives a fragment in lower case without a final full stop, so that it can follow a prefix such as
// "It cannot be reached: ". Errors a user is likely to meet have words of their own here, and the
// rest take the system's message.
std::string reasonOf(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return "another program has it open";
    case ERROR_DIR_NOT_EMPTY:
        return "something new appeared in it";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "it is no longer there";
    case ERROR_WRITE_PROTECT:
        return "the disk is write-protected";
    case ERROR_DISK_FULL:
        return "the disk is full";
    default:
        break;
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to a buffer of its own in
    // `text`, hence the cast of its address. Inserts are ignored because no arguments are passed
    // to fill them. The buffer must be given back with LocalFree, which accepts the null left by a
    // failure.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = length > 0 ? toUtf8(std::wstring_view(text, length)) : std::string();
    LocalFree(text);
    // System messages usually end in a full stop and a line break: "The handle is invalid.\r\n"
    // becomes "The handle is invalid" here, and its first letter is lowered below.
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' ')) {
        words.pop_back();
    }
    // Reached when the system has no message for the number, or one of nothing but stripped
    // characters; it also guarantees that words[0] exists.
    if (words.empty()) {
        return "error " + std::to_string(error);
    }
    // The cast to unsigned char matters because tolower is undefined for the negative values a
    // plain char can have in UTF-8 text.
    words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

// A path split at its root ("C:\", "\\server\share\") and its parts.
struct PathParts {
    // Ends with a backslash in both forms, whichever separators the path was given with.
    std::string root;
    // The folders between the root and the item, outermost first; empty when the item lies
    // directly in the root.
    std::vector<std::string> folders;
    std::string leaf;
};

// Splits text without touching the disk. "C:/a//b.txt" gives the root "C:\", the folder "a" and
// the leaf "b.txt", since empty parts are dropped. Relative paths, a root with nothing after it,
// and paths with "." or ".." give nothing, so each part that comes out is a real name to open and
// check in turn.
std::optional<PathParts> partsOf(const std::string& path) {
    std::size_t at = 0;
    PathParts parts;
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2])) {
        parts.root = path.substr(0, 2) + "\\";
        at = 3;
    } else if (path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2])) {
        // For "\\server\share\a.txt", `server` is 8 and `share` is 14, the separators that end the
        // two names; the root becomes "\\server\share\" and the parts start at 15. Without a
        // separator after the share there can be no item below it.
        const std::size_t server = path.find_first_of("\\/", 2);
        const std::size_t share =
            server == std::string::npos ? server : path.find_first_of("\\/", server + 1);
        if (share == std::string::npos) {
            return std::nullopt;
        }
        parts.root =
            "\\\\" + path.substr(2, server - 2) + "\\" + path.substr(server + 1, share - server - 1) + "\\";
        at = share + 1;
    } else {
        return std::nullopt;
    }
    while (at < path.size()) {
        std::size_t end = path.find_first_of("\\/", at);
        end = end == std::string::npos ? path.size() : end;
        const std::string part = path.substr(at, end - at);
        // A step up or in place would make the chain of folders held by reach differ from the one
        // the path's text names.
        if (part == "." || part == "..") {
            return std::nullopt;
        }
        if (!part.empty()) {
            parts.folders.push_back(part);
        }
        // Steps over the separator; after the last part this lies one past the end of the path,
        // which ends the loop.
        at = end + 1;
    }
    if (parts.folders.empty()) {
        return std::nullopt;
    }
    parts.leaf = std::move(parts.folders.back());
    parts.folders.pop_back();
    return parts;
}

// Needs a folder that is not empty. A root already ends with its backslash and gets no second one:
// "C:\" and "a" give "C:\a", then "b" gives "C:\a\b".
std::string joined(const std::string& folder, const std::string& name) {
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

struct EntryFacts {
    FileIdentity identity;
    DWORD attributes = 0;
};

// Reads identity and attributes from the open handle rather than by path, so both describe the
// same object even if its name is taken by another meanwhile.
std::optional<EntryFacts> factsOfOpen(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info) == 0) {
        return std::nullopt;
    }
    // The 64-bit file index arrives in two halves: high 1 and low 2 make 0x100000002. The cast has
    // to come before the shift, which would otherwise be done in 32 bits. An index is unique
    // within one volume only, so the volume's serial number goes with it.
    return EntryFacts{
        .identity = {info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
        .attributes = info.dwFileAttributes};
}

// True for a reparse point of any kind, not just for symbolic links and junctions.
bool isLink(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether the entry at `path` is a link as its folder lists it. Wine opens
// its links' targets even when asked for the link itself, but lists them as
// reparse points.
bool listedAsLink(const std::string& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(extendedPath(path).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    // An entry that cannot be listed is not called a link on that account; the callers have
    // already opened it and judged its attributes.
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    // For a reparse point, dwReserved0 holds the reparse tag, and a tag that holdsDataInPlace
    // accepts does not count as a link here.
    return isLink(found.dwFileAttributes) && !holdsDataInPlace(found.dwReserved0);
}

// The item as reached now, with the folders of its path held.
struct Reached {
    // Closing these ends the protection of the path, so a Reached must live until the removal it
    // was made for is over.
    std::vector<UniqueHandle> held; // the root, then each folder down to the item's
    PathParts parts;
    std::string parentPath;
    std::string itemPath; // the path as reached, with the platform's separators
    EntryFacts facts;
    // Empty when the item was reached as expected. Otherwise it is a sentence for the user, and
    // the fields above may not have been filled.
    std::string why;
};

const char* typeWords(ItemType type) {
    return type == ItemType::Folder ? "a folder" : "a file";
}

// Opens the path one folder at a time from the root: for "C:\a\b.txt" it holds "C:\" and "C:\a",
// then looks at the item. A parent is already held when its child is opened, so the checked part
// of the path cannot be swapped while the next part is examined. The item's own handle is closed
// on return, since holding it could hinder its removal.
Reached reach(const std::string& path, ItemType expected) {
    Reached reached;
    auto parts = partsOf(path);
    if (!parts) {
        reached.why = "This is not a full path to a file or a folder";
        return reached;
    }
    std::string folder = parts->root;
    // Runs once more than there are folders, because step 0 is the root.
    for (std::size_t i = 0; i <= parts->folders.size(); ++i) {
        if (i > 0) {
            folder = joined(folder, parts->folders[i - 1]);
        }
        UniqueHandle handle(CreateFileW(extendedPath(folder).c_str(), FILE_READ_ATTRIBUTES, shareButDelete,
                                        nullptr, OPEN_EXISTING, asItself, nullptr));
        // Taken before anything else is called, as further system calls may replace it.
        const DWORD error = GetLastError();
        const auto facts = handle ? factsOfOpen(handle.get()) : std::nullopt;
        if (!facts) {
            reached.why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                              ? "It is no longer there"
                              : "It cannot be reached: " + reasonOf(error);
            return reached;
        }
        // The root may be a mounted volume's own reparse point; the folders
        // below it may not be links of any kind.
        if (i > 0 && (isLink(facts->attributes) || listedAsLink(folder))) {
            reached.why = "The folder " + folder + " on its path is a link now";
            return reached;
        }
        // A file now stands where the path had a folder, so the item's path no longer exists.
        if ((facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            reached.why = "It is no longer there";
            return reached;
        }
        reached.held.push_back(std::move(handle));
    }
    const std::string itemPath = joined(folder, parts->leaf);
    const UniqueHandle item(CreateFileW(extendedPath(itemPath).c_str(), FILE_READ_ATTRIBUTES, shareAll,
                                        nullptr, OPEN_EXISTING, asItself, nullptr));
    const DWORD error = GetLastError();
    const auto facts = item ? factsOfOpen(item.get()) : std::nullopt;
    if (!facts) {
        reached.why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                          ? "It is no longer there"
                          : "It cannot be reached: " + reasonOf(error);
        return reached;
    }
    const bool folderNow = (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Being a link is tested before the type, because a link to a folder can carry the directory
    // attribute and would otherwise pass for the folder expected.
    if (isLink(facts->attributes) || listedAsLink(itemPath)) {
        reached.why = "It is now a link";
    } else if (folderNow != (expected == ItemType::Folder)) {
        reached.why = std::string("It is no longer ") + typeWords(expected);
    }
    reached.parts = std::move(*parts);
    reached.parentPath = folder;
    reached.itemPath = itemPath;
    reached.facts = *facts;
    return reached;
}

// Turns a sentence into the tail of another: "Not deleted: " and "It is now a link" give "Not
// deleted: it is now a link". With an empty prefix the sentence keeps its capital.
std::string after(const char* outcome, std::string why) {
    if (outcome[0] != '\0' && !why.empty()) {
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    }
    return outcome + why;
}

// Carries the held folders along with the verdict, so that a caller that goes on to remove the
// item keeps its path pinned.
struct Checked {
    Reached reached;
    std::string refused;
};

// The path and type alone do not prove that this is the item shown: a file deleted and created
// again under the same name passes reach, and the identity tells them apart.
Checked reachShown(const ShownItem& item, const char* outcome) {
    Checked checked{.reached = reach(item.path, item.type), .refused = {}};
    const Reached& reached = checked.reached;
    if (!reached.why.empty()) {
        checked.refused = after(outcome, reached.why);
    } else if (reached.facts.identity != item.identity) {
        checked.refused =
            after(outcome, "It is no longer the item that was shown: another has taken its name");
    }
    return checked;
}

// Returns an empty string when removal is allowed. It needs a successful reach, since it uses the
// last held folder. A folder is judged itself, while a file is judged by the folder it lies in,
// because the protection rules speak of folders.
std::string protection(const Reached& reached, const ShownItem& item, const ProtectedPlaces& places,
                       const char* outcome) {
    std::optional<Refusal> refusal;
    if (item.type == ItemType::Folder) {
        // reach has closed its handle on the item, so this is a new open by name; identity and
        // link state are checked again before the judgement relies on it.
        const UniqueHandle folder(CreateFileW(extendedPath(reached.itemPath).c_str(), FILE_READ_ATTRIBUTES,
                                              shareAll, nullptr, OPEN_EXISTING, asItself, nullptr));
        const auto facts = folder ? factsOfOpen(folder.get()) : std::nullopt;
        if (!facts || facts->identity != item.identity || isLink(facts->attributes)) {
            return after(outcome, "It is no longer the item that was shown");
        }
        refusal = judgeOpenFolder(folder.get(), finalPathOf(folder.get()), places, reached.itemPath,
                                  AtStake::Folder);
    } else {
        // Present after a successful reach, which holds at least the root; for an item directly in
        // the root, this is the root.
        const HANDLE parent = reached.held.back().get();
        refusal =
            judgeOpenFolder(parent, finalPathOf(parent), places, reached.parentPath, AtStake::FilesInFolder);
    }
    return refusal ? outcome + refusalWords(*refusal, reached.itemPath) : std::string();
}

// ---- The Recycle Bin ----

constexpr const char* notRecycled = "Not moved to the Recycle Bin: ";

std::string noRecycleBin(const std::string& root) {
    return "No Recycle Bin on this drive (" + root + "): it can only be deleted permanently";
}

// Whether the shell keeps a Recycle Bin for the drive: only fixed disks
// have one, and the shell must be able to tell what it holds.
bool hasRecycleBin(const std::string& root) {
    // The root keeps its trailing backslash, which GetDriveTypeW expects. A network share is not
    // DRIVE_FIXED and so stops at the first test.
    const std::wstring wideRoot = toWide(root);
    if (GetDriveTypeW(wideRoot.c_str()) != DRIVE_FIXED) {
        return false;
    }
    SHQUERYRBINFO info{};
    // The shell uses the size to recognise the structure's version, so it must be set before the
    // call.
    info.cbSize = sizeof info;
    return SUCCEEDED(SHQueryRecycleBinW(wideRoot.c_str(), &info));
}

// COM for this thread while it lives, where the thread had none.
class ComForThread {
  public:
    ComForThread() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    // S_FALSE, for a thread that already had COM in this mode, counts as success and also has to
    // be balanced. RPC_E_CHANGED_MODE is a failure that added nothing, so nothing is undone for
    // it.
    ~ComForThread() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComForThread(const ComForThread&) = delete;
    ComForThread& operator=(const ComForThread&) = delete;
    // A thread already in another apartment can use COM as it is.
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

  private:
    HRESULT result_;
};

// Owns one reference and releases it at the end of its scope. It cannot be copied, because two
// owners would release the same reference twice.
template <typename Interface> struct ComPtr {
    Interface* pointer = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    Interface* operator->() const { return pointer; }
    // For calls that hand back an interface through a void**. Use it while the pointer is null, as
    // an interface already held would be overwritten without being released.
    void** out() { return reinterpret_cast<void**>(&pointer); }
};

// Stops any deletion the shell would make for good instead of recycling:
// an item too large for the Recycle Bin, a drive set to delete at once.
class RecycleOnly : public IFileOperationProgressSink {
  public:
    // Set by PreDeleteItem and read after the operation, where a bare E_ABORT would not tell why
    // it ended.
    bool refusedForGood = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFileOperationProgressSink)) {
            *object = static_cast<IFileOperationProgressSink*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of the call that uses it, which outlasts the shell's references.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Called before the item is deleted, with flags that say how. When the recycling flag is
    // absent the deletion would be permanent, and returning a failure here stops it while the item
    // is still in place.
    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
        if ((flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) == 0) {
            refusedForGood = true;
            return E_ABORT;
        }
        return S_OK;
    }

    // The interface requires the methods from here on; S_OK lets the shell carry on, and nothing
    // is recorded.
    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                          IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};

// NotImplemented sends moveToTrash on to the older shell function. Failed does not, so an item
// refused by the first way is not offered to the second.
enum class ShellAnswer { Done, NotImplemented, Failed };

// Through IFileOperation, the shell of Windows Vista and later.
ShellAnswer recycleWithFileOperation(const std::wstring& path, std::string& failure) {
    // Each step runs only if those before it succeeded, so `result` keeps the first failure for
    // the end of the function.
    ComPtr<IFileOperation> operation;
    if (FAILED(CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation,
                                operation.out()))) {
        return ShellAnswer::NotImplemented;
    }
    // Undo and recycling are both asked for, and the shell's own questions and error windows are
    // turned off, since failures are returned as words instead.
    const DWORD flags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_ALLOWUNDO |
                        FOFX_RECYCLEONDELETE | FOFX_EARLYFAILURE;
    HRESULT result = operation->SetOperationFlags(flags);
    if (result == E_NOTIMPL) {
        return ShellAnswer::NotImplemented;
    }
    ComPtr<IShellItem> item;
    if (SUCCEEDED(result)) {
        result = SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, item.out());
    }
    RecycleOnly sink;
    DWORD cookie = 0;
    if (SUCCEEDED(result)) {
        result = operation->Advise(&sink, &cookie);
    }
    if (SUCCEEDED(result)) {
        result = operation->DeleteItem(item.pointer, nullptr);
    }
    if (SUCCEEDED(result)) {
        result = operation->PerformOperations();
    }
    if (result == E_NOTIMPL) {
        return ShellAnswer::NotImplemented;
    }
    // PerformOperations can return success although the operation was cancelled, so that has to be
    // asked for separately.
    BOOL aborted = FALSE;
    if (SUCCEEDED(result) && SUCCEEDED(operation->GetAnyOperationsAborted(&aborted)) && aborted) {
        result = E_ABORT;
    }
    // Comes before the general failure, whose words would hide that the item can still be deleted
    // permanently.
    if (sink.refusedForGood) {
        failure = "the Recycle Bin cannot take it (it may be too large): it can only be deleted permanently";
        return ShellAnswer::Failed;
    }
    if (FAILED(result)) {
        // An HRESULT that wraps a Win32 error is unwrapped: 0x80070005 has the Win32 facility and
        // code 5, which reasonOf calls "permission denied". E_ABORT belongs to another facility
        // and gets the general words.
        failure = HRESULT_FACILITY(result) == FACILITY_WIN32 ? reasonOf(HRESULT_CODE(result))
                                                             : "the shell could not move it";
        return ShellAnswer::Failed;
    }
    return ShellAnswer::Done;
}

// Through SHFileOperationW, where the shell has no IFileOperation (Wine).
ShellAnswer recycleWithFileOperationW(const std::wstring& path, std::string& failure) {
    std::wstring from = path;
    // pFrom is a list of names, each ended by a null, with one more null after the last. The one
    // added here ends the name, and the one c_str() supplies ends the list.
    from.push_back(L'\0'); // the list ends with an empty name
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // Where the item cannot be recycled the shell would delete it for good
    // without a word (Wine does so when its trash folder cannot be made);
    // the nuke warning makes it ask the user first instead.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_SILENT | FOF_NOERRORUI |
                       FOF_NOCONFIRMMKDIR;
    const int result = SHFileOperationW(&operation);
    if (result != 0 || operation.fAnyOperationsAborted) {
        failure = result == 0 ? "it was stopped" : reasonOf(static_cast<DWORD>(result));
        return ShellAnswer::Failed;
    }
    return ShellAnswer::Done;
}

// The shell wants a path without the \\?\ prefix, as the user would type it.
std::wstring shellPath(const std::string& path) {
    std::wstring wide = toWide(path);
    for (wchar_t& c : wide) {
        c = c == L'/' ? L'\\' : c;
    }
    return wide;
}

bool stillThere(const std::string& path) {
    return GetFileAttributesW(extendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---- Permanent deletion ----

struct Level {
    // Opened with Keep::Held, so the folder stays open while its entries are deleted; it has to be
    // let go before the folder itself can be.
    FolderListing listing;
    std::wstring path; // extended, with a trailing separator
    FileIdentity identity;
    // Set when something in the folder stays, at whatever depth, which means that the folder
    // cannot be deleted either.
    bool anyLeft = false;
};

struct Deletion {
    RemovalOutcome outcome;
    // Serial number of the item's volume; a folder found on another one is left alone.
    std::uint64_t volume = 0;
    // The chain of folders being emptied, the item first and the one now being read last.
    std::vector<Level> levels = {};
    std::uint64_t removed = 0;
    // The value of `removed` when progress was last called.
    std::uint64_t reported = 0;
    const RemovalProgress& progress;

    void problem(const std::wstring& extended, std::string reason) {
        outcome.problems.push_back({shownPath(extended), std::move(reason)});
    }
    // With 300 entries removed, this reports at 256, and deletePermanently reports the final 300.
    // Fewer than 256 give just that last report.
    void countRemoved() {
        ++removed;
        if (progress && removed - reported >= progressStep) {
            reported = removed;
            progress(removed);
        }
    }
};

// Deletes the entry at `path` as itself, with its read-only mark taken off
// first where it has one (and put back if it stays). Returns the error, 0
// when it went; `expected` is checked when known.
DWORD deleteEntry(const std::wstring& path, const std::optional<FileIdentity>& expected) {
    // Write access to the attributes is asked for along with deletion, because the read-only mark
    // is changed through this same handle. One handle for the check and the deletion means that
    // what was identified is what goes.
    const UniqueHandle entry(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                         shareAll, nullptr, OPEN_EXISTING, asItself, nullptr));
    if (!entry) {
        return GetLastError();
    }
    const auto facts = factsOfOpen(entry.get());
    if (!facts || (expected && facts->identity != *expected)) {
        // If another item has taken the name, the one that was meant is gone, and this error says
        // so.
        return ERROR_FILE_NOT_FOUND;
    }
    // Times left at zero in this structure mean "do not change", so setting the attributes does
    // not disturb them.
    FILE_BASIC_INFO basic{};
    const bool readOnly = (facts->attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) {
        basic.FileAttributes = facts->attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        // Zero attributes would likewise mean no change and leave the mark on: a file with just
        // FILE_ATTRIBUTE_READONLY (0x1) comes to 0 and gets FILE_ATTRIBUTE_NORMAL, while 0x21
        // simply becomes 0x20.
        if (basic.FileAttributes == 0) {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        SetFileInformationByHandle(entry.get(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{.DeleteFile = TRUE};
    // This marks the entry for deletion; it leaves the disk when its handles are closed, this one
    // at the return.
    if (SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0) {
        return 0;
    }
    // Saved first, since putting the mark back is another system call that could replace it.
    const DWORD error = GetLastError();
    if (readOnly) {
        basic.FileAttributes = facts->attributes;
        SetFileInformationByHandle(entry.get(), FileBasicInfo, &basic, sizeof basic);
    }
    return error;
}

// Deletes an entry that is not a folder at once, and for a folder just opens a new level, which
// deleteContents then works through. A failure is recorded and marks the level, but does not end
// the walk, so the entries beside it still go.
void visitEntry(Deletion& deletion, const ListedEntry& entry) {
    Level& level = deletion.levels.back();
    const std::wstring path = level.path + std::wstring(entry.name);
    if (cleanerRoleOf(entry.attributes) != CleanerRole::Folder) {
        const DWORD error = deleteEntry(path, std::nullopt);
        // An entry that vanished after it was listed is no obstacle to deleting its folder, so it
        // counts as removed.
        if (error == 0 || error == ERROR_FILE_NOT_FOUND) {
            deletion.countRemoved();
            return;
        }
        deletion.problem(path, reasonOf(error));
        level.anyLeft = true;
        return;
    }
    // Opened with AtLink::Stay, so that a link put in the folder's place since the listing does
    // not lead the deletion elsewhere.
    Level child{.listing =
                    FolderListing(path + L"\\", FolderListing::AtLink::Stay, FolderListing::Keep::Held),
                .path = path + L"\\",
                .identity = {}};
    const auto& identity = child.listing.identity();
    if (!child.listing.opened() || !identity) {
        deletion.problem(path, reasonOf(child.listing.openError()));
        level.anyLeft = true;
        return;
    }
    // Keeps the deletion on the volume the item was shown on, even if another is mounted inside
    // it.
    if (identity->device != deletion.volume) {
        deletion.problem(path, "another file system is mounted here");
        level.anyLeft = true;
        return;
    }
    child.identity = *identity;
    deletion.levels.push_back(std::move(child)); // `level` is not used after this
}

// Deletes what the folder at the first level holds; true when it all went.
bool deleteContents(Deletion& deletion, std::stop_token stop) {
    ListedEntry entry;
    while (!deletion.levels.empty()) {
        Level& level = deletion.levels.back();
        if (level.listing.next(entry)) {
            // Checked before each entry is touched. What has gone by then stays gone, and the
            // false result keeps the caller from trying the item's own folder.
            if (stop.stop_requested()) {
                deletion.outcome.stopped = true;
                return false;
            }
            visitEntry(deletion, entry);
            continue;
        }
        // A listing that broke off looks like one that ended, so this has to be asked before the
        // folder is taken for empty.
        if (level.listing.failed()) {
            std::wstring folder = level.path;
            folder.pop_back();
            deletion.problem(folder, "what it holds could not be listed");
            level.anyLeft = true;
        }
        if (deletion.levels.size() == 1) {
            return !level.anyLeft;
        }
        // Moved out before the pop, which destroys the element that `level` refers to.
        Level finished = std::move(level);
        deletion.levels.pop_back();
        Level& parent = deletion.levels.back();
        finished.listing = FolderListing(); // lets go of it, so that it can be deleted
        finished.path.pop_back();
        // Passed upwards without a new problem, because the entry that stayed has already been
        // recorded with its reason.
        if (finished.anyLeft) {
            parent.anyLeft = true;
            continue;
        }
        // The folder was let go just above, so its name could have been taken by another since;
        // the identity from when it was opened guards against deleting that one.
        const DWORD error = deleteEntry(finished.path, finished.identity);
        if (error == 0) {
            deletion.countRemoved();
        } else {
            deletion.problem(finished.path, reasonOf(error));
            parent.anyLeft = true;
        }
    }
    return false;
}

} // namespace

// Changes nothing. The identity it returns is what later requests compare with; the folders held
// during the walk are let go on return.
ItemLookup lookAtItem(const std::string& path, ItemType expected) {
    const Reached reached = reach(path, expected);
    if (!reached.why.empty()) {
        return {.item = std::nullopt, .why = reached.why};
    }
    return {.item = ShownItem{.path = path, .type = expected, .identity = reached.facts.identity}, .why = {}};
}

// An empty answer means that nothing stands against the removal at this moment; the removing
// functions repeat both checks themselves.
std::string whyProtected(const ShownItem& item, const ProtectedPlaces& places) {
    const Checked checked = reachShown(item, "");
    return checked.refused.empty() ? protection(checked.reached, item, places, "") : checked.refused;
}

TrashPlace trashFor(const ShownItem& item, const EnvironmentLookup&) {
    const Checked checked = reachShown(item, "");
    if (!checked.refused.empty()) {
        return {.available = false, .folder = {}, .why = checked.refused};
    }
    // Filled in by a successful reach, which is why a refusal has to return before this.
    const std::string& root = checked.reached.parts.root;
    if (!hasRecycleBin(root)) {
        return {.available = false, .folder = {}, .why = noRecycleBin(root)};
    }
    return {.available = true, .folder = joined(root, "$Recycle.Bin"), .why = {}};
}

// A refusal from the checks returns before the shell is asked for anything. `checked` stays alive
// to the end, so the folders on the path remain held while the shell, which takes a path and not a
// handle, does its work.
RemovalOutcome moveToTrash(const ShownItem& item, const ProtectedPlaces& places, const EnvironmentLookup&,
                           std::chrono::system_clock::time_point) {
    RemovalOutcome outcome;
    const Checked checked = reachShown(item, notRecycled);
    if (!checked.refused.empty()) {
        outcome.refused = checked.refused;
        return outcome;
    }
    const Reached& reached = checked.reached;
    outcome.refused = protection(reached, item, places, notRecycled);
    if (!outcome.refused.empty()) {
        return outcome;
    }
    if (!hasRecycleBin(reached.parts.root)) {
        outcome.refused = noRecycleBin(reached.parts.root);
        return outcome;
    }
    // Outlives the shell interfaces, which are created and released inside the calls below.
    const ComForThread com;
    if (!com.usable()) {
        outcome.refused = std::string(notRecycled) + "the shell could not be started";
        return outcome;
    }
    const std::wstring path = shellPath(reached.itemPath);
    std::string failure;
    ShellAnswer answer = recycleWithFileOperation(path, failure);
    if (answer == ShellAnswer::NotImplemented) {
        answer = recycleWithFileOperationW(path, failure);
    }
    // The result is taken from the disk, not from the shell's answer: an item that is gone counts
    // as moved whatever was reported, and one still in place is refused even when the shell
    // claimed success.
    outcome.gone = !stillThere(reached.itemPath);
    if (!outcome.gone) {
        outcome.refused =
            std::string(notRecycled) + (failure.empty() ? "the shell left it where it was" : failure);
    }
    return outcome;
}

// `refused` is used when nothing was attempted; once deletion starts, what could not go is listed
// in `problems` instead. `gone` is set only when the item itself was deleted, so a folder that was
// partly emptied or stopped midway leaves it unset.
RemovalOutcome deletePermanently(const ShownItem& item, const ProtectedPlaces& places, std::stop_token stop,
                                 const RemovalProgress& progress) {
    constexpr const char* notDeleted = "Not deleted: ";
    const Checked checked = reachShown(item, notDeleted);
    if (!checked.refused.empty()) {
        return {.refused = checked.refused};
    }
    const Reached& reached = checked.reached;
    if (std::string refused = protection(reached, item, places, notDeleted); !refused.empty()) {
        return {.refused = std::move(refused)};
    }
    const std::wstring itemPath = extendedPath(reached.itemPath);
    Deletion deletion{.outcome = {}, .volume = reached.facts.identity.device, .progress = progress};
    // Stays true for a file, which has no contents to clear first.
    bool contentsGone = true;
    if (item.type == ItemType::Folder) {
        Level top{.listing =
                      FolderListing(itemPath + L"\\", FolderListing::AtLink::Stay, FolderListing::Keep::Held),
                  .path = itemPath + L"\\",
                  .identity = item.identity};
        // The folder is opened by name once more here, so its identity is compared again before
        // anything in it is deleted.
        const auto& identity = top.listing.identity();
        if (!top.listing.opened() || identity != item.identity) {
            deletion.problem(itemPath,
                             top.listing.opened() ? "it changed" : reasonOf(top.listing.openError()));
            return std::move(deletion.outcome);
        }
        deletion.levels.push_back(std::move(top));
        contentsGone = deleteContents(deletion, stop);
        // Closes the item's folder, held open by its level, so that it can be deleted next.
        deletion.levels.clear();
    }
    // When something stayed inside, the folder is not tried, as Windows refuses to delete one that
    // is not empty and the reasons are already listed.
    if (contentsGone) {
        const DWORD error = deleteEntry(itemPath, item.identity);
        if (error == 0) {
            deletion.outcome.gone = true;
            deletion.countRemoved();
        } else {
            deletion.problem(itemPath, reasonOf(error));
        }
    }
    // Reports the remainder since the last full step, and nothing when that step already gave the
    // final count or nothing was removed.
    if (progress && deletion.removed != deletion.reported) {
        progress(deletion.removed);
    }
    // The outcome is a member of a local object, which a return statement would copy unless it is
    // moved explicitly.
    return std::move(deletion.outcome);
}
