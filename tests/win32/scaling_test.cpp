#include "app/win32/scaling.h"

#include <gtest/gtest.h>

using scaling::Box;

TEST(Scaling, RoundsLikeMulDiv) {
    struct Case {
        int v, newDpi, oldDpi, expected;
    };
    const Case cases[] = {
        {723, 192, 96, 1446}, {153, 192, 96, 306}, {14, 144, 96, 21}, {13, 144, 96, 20},
        {17, 120, 96, 21},    {5, 3, 2, 8},        {-5, 3, 2, -8},    {31, 96, 192, 16},
        {0, 192, 96, 0},      {7, 96, 96, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaling::scaled(c.v, c.newDpi, c.oldDpi), c.expected)
            << c.v << " * " << c.newDpi << " / " << c.oldDpi;
}

TEST(Scaling, BoxesAtCreationAndOnAMoveToAnotherDisplay) {
    const Box button{120, 48, 181, 31};
    EXPECT_EQ(scaling::scaled(button, 192, 96), (Box{240, 96, 362, 62}));
    EXPECT_EQ(scaling::scaled(button, 144, 96), (Box{180, 72, 272, 47}));
    // A move from 144 to 192 dpi scales what the window has by 192/144.
    EXPECT_EQ(scaling::scaled(Box{180, 72, 272, 47}, 192, 144), (Box{240, 96, 363, 63}));
    // And back to 96 dpi returns the stored layout.
    EXPECT_EQ(scaling::scaled(Box{240, 96, 362, 62}, 96, 192), button);
}
