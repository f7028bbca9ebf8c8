/*
 * Works out the length field's values from plain text and numbers, with no window involved. No
 * state is kept, so the caller passes the text and the range each time. Focus loss and stepping go
 * through clampToRange, while fieldValue returns a parsed number even when it lies outside the
 * range.
 */
#include "app/common/lengthfield.h"

#include "rtl/strtoint.h"

#include <algorithm>
#include <climits>
#include <string>

namespace appshell {

namespace {

// The integer syntax is ASCII only; other text denotes no number.
std::optional<int> parse(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (const char16_t c : text) {
        if (c > 0x7F)
            return std::nullopt;
        ascii += static_cast<char>(c);
    }
    return rtl::strToInt(ascii);
}

} // namespace

int clampToRange(long long v, IntRange range) {
    // Without a range limit the result must still fit an int.
    if (range.min == range.max)
        return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    return static_cast<int>(std::clamp<long long>(v, range.min, range.max));
}

int fieldValue(std::u16string_view text, IntRange range) {
    return parse(text).value_or(range.min);
}

std::optional<int> fieldValueOnFocusLoss(std::u16string_view text, IntRange range) {
    const std::optional<int> v = parse(text);
    // For 2 to 100, "500" gives 100, while "50" and "abc" give nothing.
    if (!v || clampToRange(*v, range) == *v)
        return std::nullopt;
    return clampToRange(*v, range);
}

int fieldStep(std::u16string_view text, int delta, IntRange range) {
    // Widened before adding, so a number near INT_MAX does not overflow; "abc" stepped by 1 from a
    // minimum of 2 gives 3.
    return clampToRange(static_cast<long long>(fieldValue(text, range)) + delta, range);
}

bool fieldAcceptsTyped(char16_t c, std::u16string_view decimalSeparator) {
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')
        return true;
    if (decimalSeparator.size() == 1 && c == decimalSeparator.front())
        return true;
    const bool control = c < 0x20 || c == 0x7F;
    return control && c != u'\r' && c != u'\n';
}

} // namespace appshell
