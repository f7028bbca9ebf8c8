/*
 * Reads the text of windows and puts secret text on the clipboard together with its marker
 * formats. Each format's memory sits in a ClipboardData, which frees it unless the clipboard has
 * accepted it. The markers go on before the text, so the text is never there without them.
 */
#include "clipboard.h"

#include <cstring>

namespace {

// Memory for one clipboard format; the clipboard owns it once SetClipboardData took it.
class ClipboardData {
public:
    ClipboardData(const void* bytes, std::size_t size) : memory_(GlobalAlloc(GMEM_MOVEABLE, size)) {
        void* target = memory_ ? GlobalLock(memory_) : nullptr;
        if (!target) {
            release();
            return;
        }
        std::memcpy(target, bytes, size);
        GlobalUnlock(memory_);
    }
    ClipboardData(const ClipboardData&) = delete;
    ClipboardData& operator=(const ClipboardData&) = delete;
    ~ClipboardData() { release(); }

    explicit operator bool() const { return memory_ != nullptr; }
    bool put(UINT format) {
        if (!SetClipboardData(format, memory_))
            return false;
        // The system owns the memory now; forgetting the handle keeps the destructor from freeing
        // it.
        memory_ = nullptr;
        return true;
    }

private:
    void release() {
        if (memory_)
            GlobalFree(memory_);
        memory_ = nullptr;
    }

    HGLOBAL memory_;
};

} // namespace

std::wstring windowText(HWND w) {
    // One extra character for the terminator: "abc" needs 4, and the resize then cuts back to the
    // 3 copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

void putSecretText(HWND owner, const std::wstring& text) {
    ClipboardData unicode(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    constexpr DWORD no = 0;
    ClipboardData excluded(&no, sizeof no);
    ClipboardData history(&no, sizeof no);
    ClipboardData cloud(&no, sizeof no);
    // All memory is ready before the clipboard is opened, so a failed allocation leaves its old
    // contents alone.
    if (!unicode || !excluded || !history || !cloud || !OpenClipboard(owner))
        return;
    const bool marked =
        EmptyClipboard() &&
        excluded.put(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing")) &&
        history.put(RegisterClipboardFormatW(L"CanIncludeInClipboardHistory")) &&
        cloud.put(RegisterClipboardFormatW(L"CanUploadToCloudClipboard"));
    // Clears markers already placed when a later step fails.
    if (!marked || !unicode.put(CF_UNICODETEXT))
        EmptyClipboard();
    CloseClipboard();
}
