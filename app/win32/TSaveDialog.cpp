#include "TSaveDialog.h"

#include <objbase.h>
#include <shobjidl.h>

#include <cstdio>
#include <stdexcept>
#include <string>

// The Common Item Dialog rather than GetSaveFileNameW: the latter opens the most recently
// used folder instead of the initial folder whenever that equals the one the program
// passed the first time it ever showed a file dialog. SetFolder is always honoured.

namespace {

[[noreturn]] void fail(HRESULT hr) {
    char text[64];
    (void)std::snprintf(text, sizeof text, "The save dialog failed (error 0x%08lX).",
                        static_cast<unsigned long>(hr));
    throw std::runtime_error(text);
}

void check(HRESULT hr) {
    if (FAILED(hr))
        fail(hr);
}

// The dialog's libraries are loaded when it is first shown: they bring the shell's
// libraries with them, which would otherwise cost every start of the program.
template <typename Fn> Fn systemFunction(const wchar_t* dll, const char* name) {
    const HMODULE lib = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const FARPROC fn = lib ? GetProcAddress(lib, name) : nullptr;
    if (!fn)
        fail(HRESULT_FROM_WIN32(GetLastError()));
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(fn));
}

struct Com {
    decltype(&CoInitializeEx) initialize;
    decltype(&CoCreateInstance) createInstance;
    decltype(&CoTaskMemFree) taskMemFree;
    decltype(&SHCreateItemFromParsingName) itemFromPath;
};

const Com& com() {
    static const Com functions = [] {
        Com f{systemFunction<decltype(&CoInitializeEx)>(L"ole32.dll", "CoInitializeEx"),
              systemFunction<decltype(&CoCreateInstance)>(L"ole32.dll", "CoCreateInstance"),
              systemFunction<decltype(&CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree"),
              systemFunction<decltype(&SHCreateItemFromParsingName)>(
                  L"shell32.dll", "SHCreateItemFromParsingName")};
        // The one thread of the program: the dialog needs a single-threaded apartment.
        check(f.initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        return f;
    }();
    return functions;
}

template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_)
            p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** put() { return &p_; }
    void** putVoid() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

} // namespace

bool saveDialogChosen(HRESULT shown) {
    // HRESULT_FROM_WIN32(ERROR_CANCELLED), written out: MinGW's header spells the code with
    // a lower-case long suffix, which clang-tidy refuses wherever the macro is expanded.
    constexpr auto cancelled = static_cast<HRESULT>(0x800704C7);
    if (shown == cancelled)
        return false;
    check(shown);
    return true;
}

bool TSaveDialog::Execute(HWND owner) {
    const Com& f = com();
    ComPtr<IFileSaveDialog> dialog;
    check(f.createInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                           dialog.putVoid()));
    FILEOPENDIALOGOPTIONS options = 0;
    check(dialog->GetOptions(&options));
    // No overwrite question and no check of the file or its folder; the save command alone
    // decides the working directory. No file types and no default extension: the name is
    // used as typed.
    options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST |
                                                   FOS_FILEMUSTEXIST | FOS_NOREADONLYRETURN |
                                                   FOS_STRICTFILETYPES);
    options |= FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM | FOS_NOVALIDATE | FOS_NOTESTFILECREATE;
    check(dialog->SetOptions(options));
    if (!InitialDir.empty()) {
        // A folder the shell cannot name (gone, say) is not set: the dialog then opens
        // where it would with none.
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(
                f.itemFromPath(InitialDir.c_str(), nullptr, IID_IShellItem, folder.putVoid())))
            check(dialog->SetFolder(folder.get()));
    }
    if (!FileName.empty())
        check(dialog->SetFileName(FileName.c_str()));
    if (!saveDialogChosen(dialog->Show(owner)))
        return false;
    ComPtr<IShellItem> chosen;
    check(dialog->GetResult(chosen.put()));
    wchar_t* path = nullptr;
    check(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path));
    // The dialog takes "/" too; the folder rules need the name of the file really written.
    FileName = rtl::fullPathName(path);
    f.taskMemFree(path);
    return true;
}
