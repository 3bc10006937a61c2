/*
 * Compares version texts from a table in both directions and expects exactly -1, 0 or 1, with
 * numeric parts and missing parts counted as zero.
 */
#include "BrennApp/Common/VQVersionCompare.h"

#include <gtest/gtest.h>

#include <ostream>

struct VersionCase
{
    const char* left;
    const char* right;
    int order;
};

inline void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << '"' << c.left << "\" vs \"" << c.right << '"';
}

class VersionOrder : public testing::TestWithParam<VersionCase>
{ };

TEST_P(VersionOrder, ComparesByNumbersWhateverTheTrailingZeros)
{
    const VersionCase& c = GetParam();
    const QString left = QString::fromUtf8(c.left);
    const QString right = QString::fromUtf8(c.right);
    EXPECT_EQ(VQCompareVersions(left, right), c.order);
    // Swapping the sides must flip the sign, while equal versions stay at 0.
    EXPECT_EQ(VQCompareVersions(right, left), -c.order) << "the other way round";
}

// "1.10" beats "1.9" because 10 is greater than 9, though as text it would sort lower. Letters
// after a number add nothing, and a number too long for 64 bits must still rank above 1.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionOrder,
    testing::Values(VersionCase{"1.0", "1.0.0", 0}, VersionCase{"1", "1.0.0.0", 0},
                    VersionCase{"2.1", "2.1", 0}, VersionCase{"1.10", "1.9", 1},
                    VersionCase{"2.0", "2.1", -1}, VersionCase{"3.0", "2.1", 1},
                    VersionCase{"1.0.1", "1.0", 1}, VersionCase{"2", "1.99.99", 1},
                    VersionCase{"01.02", "1.2", 0}, VersionCase{" 1.2 ", "1.2", 0},
                    VersionCase{"1.2-beta", "1.2", 0}, VersionCase{"1.x", "1", 0},
                    VersionCase{"", "0", 0}, VersionCase{"", "1.0", -1},
                    VersionCase{"99999999999999999999999", "1", 1}));
