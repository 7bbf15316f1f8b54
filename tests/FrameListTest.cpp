/*
 * Runs ParseFrameList on two tables of texts for a composition of 100 frames: accepted lists must
 * come back as exact frame numbers, refused ones must throw std::invalid_argument with a telling
 * message.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include "app/output/FrameList.h"

using namespace hostapp;

TEST(FrameList, ParsesTheFormsRenderersTake)
{
    // A step counts from the start of its range and need not land on the end: 0-9x4 gives 0, 4, 8,
    // since 12 is past 9.
    const struct {
        const char* text;
        std::vector<int> frames;
    } good[] = {
        {"7", {7}},
        {"0-3", {0, 1, 2, 3}},
        {"0-9x4", {0, 4, 8}},
        {"5-5x3", {5}},
        {"8,1-3,2", {1, 2, 3, 8}},       // ascending, each frame once
        {"90-99x5,0-20x10", {0, 10, 20, 90, 95}},
        {"99", {99}},
    };
    for (const auto& c : good) EXPECT_EQ(ParseFrameList(c.text, 100), c.frames) << c.text;

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"", "expected frames N, ranges A-B or A-BxS"},
        {"3-", "expected frames N"},
        {"-4", "expected frames N"},
        {"1,,2", "expected frames N"},
        {"1,", "expected frames N"},
        {" 1", "expected frames N"},
        {"1.5", "expected frames N"},
        {"1-2-3", "expected frames N"},
        {"0-10x", "expected frames N"},
        {"0-10x0", "a step S in A-BxS is 1 or more"},
        {"10-3", "in '10-3' the last frame comes before the first"},
        {"0-100", "frame 100 is outside the composition's frames 0-99"},
        {"5,0-2000000000x7", "frame 2000000000 is outside the composition's frames 0-99"},
    };
    // A text that parses without throwing reaches ADD_FAILURE; for the others the table's message
    // need only be part of the exception's text.
    for (const auto& c : bad) {
        try {
            ParseFrameList(c.text, 100);
            ADD_FAILURE() << "'" << c.text << "' was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << ": " << e.what();
        }
    }
}
