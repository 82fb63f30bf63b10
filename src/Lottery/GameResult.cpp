/*
 * Stores a food count rotated left by a fixed amount and reverses the rotation on demand. A count
 * is bumped by decoding, adding one and encoding again. A result counts as consistent only when
 * its score equals the decoded count times the per-food score, and only consistent, positive
 * scores become draw chances.
 */
#include "Lottery/GameResult.h"

#include <cmath>

namespace {

constexpr unsigned kRotation = 11;

// Both rotations need n from 1 to 31, since shifting a 32-bit value by 32 is undefined; kRotation
// keeps to that.
std::uint32_t rotateLeft(std::uint32_t v, unsigned n) { return (v << n) | (v >> (32 - n)); }
std::uint32_t rotateRight(std::uint32_t v, unsigned n) { return (v >> n) | (v << (32 - n)); }

}  // namespace

std::shared_ptr<GameResult> GameResult::resultWithScore(std::int32_t score) {
    auto result = std::make_shared<GameResult>();
    result->score = score;
    return result;
}

std::int32_t GameResult::encryptoCount(std::int32_t count) {
    return static_cast<std::int32_t>(rotateLeft(static_cast<std::uint32_t>(count), kRotation));
}

std::int32_t GameResult::decryptoCount(std::int32_t scrambled) {
    return static_cast<std::int32_t>(rotateRight(static_cast<std::uint32_t>(scrambled), kRotation));
}

std::int32_t GameResult::updateCountWithCount(std::int32_t scrambled) {
    const std::uint32_t plain = static_cast<std::uint32_t>(decryptoCount(scrambled));
    // The add is unsigned, so a full count wraps to 0 instead of overflowing a signed int.
    return encryptoCount(static_cast<std::int32_t>(plain + 1u));
}

bool GameResult::isConsistent() const {
    // Wrapping 32-bit product, as the game's own integers would compute it.
    const std::uint32_t worth = static_cast<std::uint32_t>(decryptoCount(count)) * static_cast<std::uint32_t>(kScorePerFood);
    // Example: one food is stored as 2048 (1 rotated left by 11); it decodes to 1, and 1 × 100 =
    // 100 must equal the score.
    return static_cast<std::int32_t>(worth) == score;
}

int GameResult::convertToChance() const {
    if (!isConsistent() || score <= 0) return 0;
    // Score 1000: sqrt(13225) = 115 and (115 − 85) / 30 = 1 chance. Score 999 gives just under 1,
    // which truncates to 0.
    const double chances = (std::sqrt(6.0 * static_cast<double>(score) + 7225.0) - 85.0) / 30.0;
    return static_cast<int>(chances);
}
