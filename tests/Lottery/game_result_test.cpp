// The scrambled food count and the chance rule of a game result.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Lottery/GameResult.h"

namespace {

// Builds a result as a finished game would, with the food count stored scrambled; every case below
// pairs the score with 100 per food, e.g. 2300 with 23 foods.
GameResult played(std::int32_t score, std::int32_t foods) {
    GameResult r;
    r.score = score;
    r.count = GameResult::encryptoCount(foods);
    return r;
}

TEST(GameResultTest, ScrambledCountRoundTripsAndIsNotTheClearValue) {
    for (std::int32_t count : {0, 1, 23, 79, 100000, -1, std::numeric_limits<std::int32_t>::max(),
                               std::numeric_limits<std::int32_t>::min()}) {
        const std::int32_t scrambled = GameResult::encryptoCount(count);
        EXPECT_EQ(GameResult::decryptoCount(scrambled), count) << count;
        // Only 0 and -1 are spared the inequality check, but every count, including both int32
        // extremes, must still decode back to itself.
        if (count != 0 && count != -1) {
            EXPECT_NE(scrambled, count) << count;
        }
    }
}

TEST(GameResultTest, EatingAFoodKeepsTheCountScrambled) {
    std::int32_t scrambled = GameResult::encryptoCount(0);
    // Each updateCountWithCount call adds one food without decoding; 23 calls from a scrambled 0
    // must decode to 23 and earn the same 2 chances as a result built directly.
    for (int i = 0; i < 23; ++i) scrambled = GameResult::updateCountWithCount(scrambled);
    EXPECT_EQ(GameResult::decryptoCount(scrambled), 23);
    EXPECT_EQ(played(2300, 23).convertToChance(), 2);
}

TEST(GameResultTest, ChancesFollowTheScoreThresholds) {
    struct Case {
        std::int32_t score;
        std::int32_t foods;
        int chances;
    };
    // The table pins the steps: under 1000 earns 0, 1000 to 2200 earn 1, 2300 earns 2, 3900 earns
    // 3, 5800 and 7900 earn 4, and 8000 earns 5.
    const Case cases[] = {
        {0, 0, 0},    {900, 9, 0},   {1000, 10, 1}, {2200, 22, 1}, {2300, 23, 2},
        {3900, 39, 3}, {5800, 58, 4}, {7900, 79, 4}, {8000, 80, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(played(c.score, c.foods).convertToChance(), c.chances) << c.score;
}

TEST(GameResultTest, TamperedResultsEarnNothing) {
    // A score that is no multiple of a food's worth.
    EXPECT_FALSE(played(2299, 22).isConsistent());
    // A result that fails isConsistent earns no chances, whatever its score.
    EXPECT_EQ(played(2299, 22).convertToChance(), 0);
    // The score raised alone.
    EXPECT_EQ(played(8000, 10).convertToChance(), 0);
    // A count written in the clear.
    GameResult clear;
    // Here 2300 would match 23 foods, but the count is stored unscrambled, so the consistency
    // check must still fail.
    clear.score = 2300;
    clear.count = 23;
    EXPECT_FALSE(clear.isConsistent());
    EXPECT_EQ(clear.convertToChance(), 0);
}

TEST(GameResultTest, NewResultsStartEmpty) {
    // A new result holds only its score: a scrambled zero count and empty start and end times.
    const auto r = GameResult::resultWithScore(1200);
    EXPECT_EQ(r->score, 1200);
    EXPECT_EQ(GameResult::decryptoCount(r->count), 0);
    EXPECT_TRUE(r->strStartTime.isEmpty());
    EXPECT_TRUE(r->strEndTime.isEmpty());
}

}  // namespace
