/*
 * Carries out one Generate command through the window's callbacks, taking both inputs before it
 * changes anything on screen.
 */
#include "app/common/generate.h"

#include "app/common/layout.h"
#include "app/common/lengthfield.h"
#include "generator/chartable.h"

namespace appshell {

void generate(const GenerateSteps& steps) {
    const bool special = steps.includeSpecial();
    const std::u16string text = steps.lengthText();
    const std::optional<int> corrected = fieldValueOnFocusLoss(text, layout::lengthRange);
    if (corrected)
        steps.showLength(*corrected);
    // With the range 2 to 100, "500" was corrected to 100 above; "abc" is left in the field and
    // counts as 2.
    const int n = corrected.value_or(fieldValue(text, layout::lengthRange));
    const std::string password = tarnwick::drawPassword(n, special);
    steps.showPassword(password);
    steps.showMessage(generatedPrefix + password);
}

} // namespace appshell
