#include "chartable.h"

#include <gtest/gtest.h>

TEST(CharTable, Placeholder) {
    tarnwick::fillCharTable();
    EXPECT_EQ(tarnwick::regst_char[0], 'A');
}
