#pragma once

#include <optional>
#include <string_view>

namespace appshell {

// The rules of an integer field whose text may hold anything (the length field): its
// value is the integer the text denotes, brought into range only when the field loses the
// focus or is stepped. With min == max the range sets no limit.
struct IntRange {
    int min;
    int max;
};

// v brought into the range.
int clampToRange(long long v, IntRange range);

// The integer the text denotes by rtl::strToInt, or the minimum when it denotes none.
int fieldValue(std::u16string_view text, IntRange range);

// The value to show when the field loses the focus: set only when the text is an integer
// outside the range. Other text is left as it stands.
std::optional<int> fieldValueOnFocusLoss(std::u16string_view text, IntRange range);

// The value after a step of `delta`, always within the range.
int fieldStep(std::u16string_view text, int delta, IntRange range);

// Whether a typed character is taken: digits, the signs, the locale's decimal separator
// and control characters other than Enter. Anything else is refused with a beep.
bool fieldAcceptsTyped(char16_t c, std::u16string_view decimalSeparator);

} // namespace appshell
