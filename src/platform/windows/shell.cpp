/*
 * Hands folders and files over to Explorer, and lets the user pick a folder in the shell's own
 * dialog. Explorer requests are built as plain values first and then run by one function, which
 * reports a refusal through the caller's callback. The picker blocks until it is closed, so it
 * runs on a detached thread of its own with its own COM apartment, and the answer arrives through
 * a callback on that thread.
 */
#include "platform/shell.h"

#include "platform/windows/shell_request.h"
#include "platform/windows/wide_text.h"

#include <exception>
#include <memory>
#include <thread>
#include <windows.h>
// After windows.h, whose types they use.
#include <shellapi.h>
#include <shobjidl.h>

namespace {

// ShellExecuteW returns a value above 32 when it started what was asked.
void execute(const ShellRequest& request, const HandOffFailed& failed) {
    const HINSTANCE result = ShellExecuteW(nullptr, request.verb.c_str(), request.file.c_str(),
                                           request.parameters.empty() ? nullptr : request.parameters.c_str(),
                                           nullptr, SW_SHOWDEFAULT);
    if (reinterpret_cast<INT_PTR>(result) <= 32 && failed) {
        failed();
    }
}

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface> using ComPtr = std::unique_ptr<Interface, ComRelease>;

// COM for this thread, for as long as it lives.
class ComApartment {
  public:
    ComApartment()
        : ready_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment() {
        // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
        if (ready_) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool ready() const { return ready_; }

  private:
    bool ready_;
};

// The shell's own folder picker, modal on the thread that calls it.
FolderChoice showFolderDialog() {
    const FolderChoice unavailable{.folder = std::nullopt, .unavailable = true};
    // Declared before the COM pointers, so that it is destroyed after them: they must be released
    // while COM is still up on this thread.
    const ComApartment apartment;
    IFileOpenDialog* made = nullptr;
    if (!apartment.ready() ||
        FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made)))) {
        return unavailable;
    }
    const ComPtr<IFileOpenDialog> dialog(made);
    DWORD options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's default options; FOS_FORCEFILESYSTEM keeps out shell items that have
    // no path on a file system.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(L"Choose a folder to scan");
    const HRESULT shown = dialog->Show(nullptr);
    // Cancelling is also a failed HRESULT, so it must be told apart before the FAILED test below.
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return {};
    }
    IShellItem* result = nullptr;
    if (FAILED(shown) || FAILED(dialog->GetResult(&result))) {
        return unavailable;
    }
    const ComPtr<IShellItem> item(result);
    PWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        return unavailable;
    }
    // The shell allocated the path, and the caller must free it with CoTaskMemFree.
    const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(path, CoTaskMemFree);
    return {.folder = toUtf8(owned.get()), .unavailable = false};
}

} // namespace

void chooseFolder(const FolderChosen& chosen) {
    try {
        // The callback is copied into the thread, which outlives this call. An exception leaving
        // the thread's function would end the program, so it stops inside.
        std::thread([chosen] {
            try {
                chosen(showFolderDialog());
            } catch (const std::exception&) {
            }
        }).detach();
    } catch (const std::exception&) {
        // When no thread could be started, the answer comes on the caller's own thread, before
        // this function returns.
        chosen({.folder = std::nullopt, .unavailable = true});
    }
}

ShellRequest exploreFolderRequest(const std::string& path) {
    return {L"explore", toWide(path), {}};
}

ShellRequest selectFileRequest(const std::string& path) {
    return {L"open", L"explorer.exe", L"/select,\"" + toWide(path) + L"\""};
}

void openFolderInExplorer(const std::string& path, const HandOffFailed& failed) {
    execute(exploreFolderRequest(path), failed);
}

void selectFileInExplorer(const std::string& path, const HandOffFailed& failed) {
    execute(selectFileRequest(path), failed);
}
