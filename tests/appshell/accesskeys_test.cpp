/*
 * Checks how a list of captions gets its access keys. The list goes in as a whole, since a letter
 * given to one caption is no longer free for those after it.
 */
#include "app/common/accesskeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Captions = std::vector<std::u16string>;

TEST(AccessKeys, FirstFreeLetterOrDigit) {
    struct Case {
        const char* what;
        Captions captions;
        Captions expected;
    };
    // In the third row "Save" takes S, "Select" moves on to e, and "Sesame" finds s and e gone and
    // gets a. A caption with no free letter comes back unchanged.
    const Case cases[] = {
        {"menu bar", {u"File"}, {u"&File"}},
        {"menu items", {u"Save Password", u"Exit"}, {u"&Save Password", u"&Exit"}},
        {"first letter taken", {u"Save", u"Select", u"Sesame"}, {u"&Save", u"S&elect", u"Ses&ame"}},
        {"case-insensitive", {u"exit", u"Edit"}, {u"&exit", u"E&dit"}},
        {"digits count, signs do not", {u"-1 up", u"1 down"}, {u"-&1 up", u"1 &down"}},
        {"nothing left", {u"ab", u"ba", u"a"}, {u"&ab", u"&ba", u"a"}},
        {"stored key kept and taken", {u"&Options", u"Open"}, {u"&Options", u"O&pen"}},
        {"a doubled ampersand is no key", {u"&&Tools", u"Text"}, {u"&&&Tools", u"T&ext"}},
        // U+1F511 (a key) is a surrogate pair in UTF-16: neither half becomes a key.
        {"surrogate pair skipped", {u"\U0001F511 Keys"}, {u"\U0001F511 &Keys"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(appshell::withAccessKeys(c.captions), c.expected) << c.what;
}
