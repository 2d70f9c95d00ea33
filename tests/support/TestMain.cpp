// The main() of every test program: GoogleTest's own, but a test whose
// suite failed to set up fails.  GoogleTest reports such tests as skipped,
// and CTest, which takes "[  SKIPPED ]" in a test's output for a skip, would
// list them as skipped whatever the exit code.

#include <gtest/gtest.h>

namespace {

class SuiteSetUpFailureFails : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo & /*test*/) override
    {
        // Before its first test runs, only the suite's set-up can have failed
        // the suite.
        const ::testing::TestSuite *suite =
            ::testing::UnitTest::GetInstance()->current_test_suite();
        if (suite != nullptr && suite->ad_hoc_test_result().Failed())
            ADD_FAILURE() << "the suite's set-up failed (see above), so this test did not run";
    }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SuiteSetUpFailureFails);
    return RUN_ALL_TESTS();
}
