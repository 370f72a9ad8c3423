// Part numbers and identities from subjects, and part numbers from MIME parameters.
#include "codec_test_util.h"
#include "mc_int.h"

#include <gtest/gtest.h>

#include <climits>

using namespace mctest;

TEST(SubjectRules, PartNumbersAndNames)
{
    Session s;
    struct Case {
        const char *subject;
        int ignreply;
        int brackpol;
        int part;
        const char *name;
    } cases[] = {
        {"picture.gif (3/5)", 0, 0, 3, "picture.gif"},
        {"picture.gif [3 of 5]", 0, 0, 3, "picture.gif"},
        {"picture.gif (#3 of 5)", 0, 0, 3, "picture.gif"},
        {"old pics (1998) (3/5)", 0, 0, 3, "old pics (1998)"},
        {"mix [2/4] (3/5)", 0, 0, 3, "mix [2/4]"},
        {"mix [2/4] (3/5)", 0, 1, 2, "mix (3/5)"},
        {"song.mp3 part 4", 0, 0, 4, "song.mp3"},
        {"song.mp3 part - 12", 0, 0, 12, "song.mp3"},
        {"song.mp3 part two", 0, 0, 2, "song.mp3"},
        {"song.mp3 part ten", 0, 0, 10, "song.mp3"},
        {"the eigth piece of song.mp3", 0, 0, 8, "the piece of song.mp3"},
        {"forth piece", 0, 0, 4, "piece"},
        {"nineth piece", 0, 0, 9, "piece"},
        {"Re: file.zip (2/3)", 0, 0, 2, "file.zip"},
        {"RE file.zip (2/3)", 1, 0, -2, nullptr},
        {"Re: file.zip (2/3)", 1, 0, -2, nullptr},
        {"repost: file.zip (1/3)", 0, 0, 1, "file.zip"},
        {"no number here", 0, 0, -1, "no number here"},
    };
    for (const Case &c : cases) {
        UUSetOption(UUOPT_IGNREPLY, c.ignreply, nullptr);
        UUSetOption(UUOPT_BRACKPOL, c.brackpol, nullptr);
        EXPECT_EQ(mc_subject_part_number(c.subject), c.part) << c.subject;
        if (c.name) {
            EXPECT_EQ(mc_subject_name(c.subject), c.name) << c.subject;
        }
    }
}

TEST(SubjectRules, PartNumbersFromParametersStayInRange)
{
    // "number=" and "total=" of a message/partial: digits beyond the range of an int neither wrap
    // (4294967297 is not part 1) nor reach the largest int (the next number is that plus one).
    struct Case {
        const char *value;
        int low, high;   // the number read lies in [low, high]
    } cases[] = {
        {"3", 3, 3},
        {"\"12\"", 12, 12},
        {"4294967297", 2, INT_MAX - 1},
        {"99999999999999999999", 2, INT_MAX - 1},
    };
    for (const Case &c : cases) {
        mc_header h;
        mc_header_field(&h, std::string("Content-Type: message/partial; id=\"a\"; number=") + c.value +
                                "; total=" + c.value);
        EXPECT_GE(h.partno, c.low) << c.value;
        EXPECT_LE(h.partno, c.high) << c.value;
        EXPECT_GE(h.numparts, c.low) << c.value;
        EXPECT_LE(h.numparts, c.high) << c.value;
    }
}
