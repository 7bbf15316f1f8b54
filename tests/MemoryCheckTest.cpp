/*
 * Checks that JobsThatFit lowers a job count to what the memory holds, and throws a readable error
 * when not even one job fits.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include "app/MemoryCheck.h"

using namespace hostapp;

TEST(MemoryCheck, JobsAreLoweredToWhatFitsBesideTheSharedPart)
{
    // Decimal gigabytes, the unit the error message prints.
    const uint64_t GB = 1000000000;
    const struct {
        uint64_t shared, perJob;
        int jobs;
        int fit;
    } cases[] = {
        {1 * GB, 2 * GB, 4, 4},   // 9 of 10 GB
        {2 * GB, 3 * GB, 4, 2},   // two frames leave 2 GB, too little for a third
        {0, 6 * GB, 15, 1},
        {3 * GB, 0, 15, 15},      // nothing per frame
    };
    for (const auto& c : cases)
        EXPECT_EQ(JobsThatFit("frames", c.shared, c.perJob, c.jobs, 10 * GB), c.fit) << c.shared << " " << c.perJob;
    try {
        // One job already needs 5 + 6 = 11 GB, so there is no count to fall back to.
        JobsThatFit("rendering 30000 x 30000 frames", 5 * GB, 6 * GB, 4, 10 * GB);
        ADD_FAILURE() << "fitted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "not enough memory for rendering 30000 x 30000 frames: needs 11.0 GB, 10.0 GB available");
    }
}
