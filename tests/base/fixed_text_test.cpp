#include "base/fixed_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// A field that held a longer text before: whatever is stored, the field ends
// with its NUL, keeps at most its size less one characters, and nothing of
// the old text stays behind the new one.
TEST(FixedText, CutsTerminatesAndClearsTheRest)
{
    struct Case {
        const char* text;
        std::string stored;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"abc", "abc"},
        {"abcdefg", "abcdefg"},       // exactly the room there is
        {"abcdefgh", "abcdefg"},      // one too many: cut
        {"abcdefghijklmn", "abcdefg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        char field[8];
        std::memset(field, 'x', sizeof field);
        SCopyFixedText(field, c.text);
        EXPECT_EQ(std::string(field), c.stored);
        for (size_t i = c.stored.size(); i < sizeof field; ++i)
            EXPECT_EQ(field[i], '\0') << "byte " << i;
    }
}
