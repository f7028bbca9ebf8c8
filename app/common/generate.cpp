#include "app/common/generate.h"

#include "generator/chartable.h"

namespace appshell {

void generate(const GenerateSteps& steps) {
    const bool special = steps.includeSpecial();
    const int n = steps.length();
    const std::string password = tarnwick::drawPassword(n, special);
    steps.showPassword(password);
    steps.showMessage(generatedPrefix + password);
}

} // namespace appshell
