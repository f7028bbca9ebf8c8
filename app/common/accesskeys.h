#pragma once

#include <string>
#include <vector>

namespace appshell {

// Gives each caption that has no access key the first letter or digit that no earlier
// caption in the list has taken, marked with "&". A caption's own key is kept. Captions
// are UTF-16; a surrogate pair never becomes a key.
std::vector<std::u16string> withAccessKeys(const std::vector<std::u16string>& captions);

} // namespace appshell
