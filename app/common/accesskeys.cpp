/*
 * Marks access keys in a list of captions in one pass. Each caption is first searched for a key of
 * its own, then for a free character. The keys taken so far, held in upper case, carry over from
 * one caption to the next, so case makes no difference.
 */
#include "app/common/accesskeys.h"

#include <algorithm>
#include <cwctype>

namespace appshell {

namespace {

bool isSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isLetterOrDigit(char16_t c) {
    return !isSurrogate(c) && std::iswalnum(static_cast<std::wint_t>(c));
}

char16_t upper(char16_t c) {
    if (isSurrogate(c))
        return c;
    return static_cast<char16_t>(std::towupper(static_cast<std::wint_t>(c)));
}

// The character after a single "&", or 0 when the caption has none.
char16_t markedKey(const std::u16string& caption) {
    // Adding to i rather than subtracting from size() keeps an empty caption from wrapping around;
    // a trailing "&" marks nothing.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return upper(caption[i + 1]);
        // Steps over the second "&", so "A&&B" yields no key instead of B.
        ++i;
    }
    return 0;
}

} // namespace

std::vector<std::u16string> withAccessKeys(const std::vector<std::u16string>& captions) {
    std::u16string taken;
    std::vector<std::u16string> result;
    result.reserve(captions.size());
    for (const std::u16string& caption : captions) {
        if (const char16_t key = markedKey(caption); key != 0) {
            taken += key;
            result.push_back(caption);
            continue;
        }
        std::u16string keyed = caption;
        const auto free = std::find_if(caption.begin(), caption.end(), [&](char16_t c) {
            return isLetterOrDigit(c) && taken.find(upper(c)) == std::u16string::npos;
        });
        // With E taken, "Exit" becomes "E&xit"; with no free character the caption goes out
        // unchanged.
        if (free != caption.end()) {
            taken += upper(*free);
            keyed.insert(static_cast<std::size_t>(free - caption.begin()), 1, u'&');
        }
        result.push_back(std::move(keyed));
    }
    return result;
}

} // namespace appshell
