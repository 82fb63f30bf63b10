#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// One finished or paused game of the snake: its score, the number of foods eaten (held scrambled, so a
// plain edit of the count in memory makes the result fail its test) and its start and end times.
class GameResult {
public:
    static constexpr std::int32_t kScorePerFood = 100;

    GameResult() = default;
    static std::shared_ptr<GameResult> resultWithScore(std::int32_t score);

    // The fixed rotation that scrambles a count, and its inverse.
    static std::int32_t encryptoCount(std::int32_t count);
    static std::int32_t decryptoCount(std::int32_t scrambled);
    // A scrambled count with one more food, still scrambled.
    static std::int32_t updateCountWithCount(std::int32_t scrambled);

    // The score is what the eaten foods are worth (32-bit arithmetic, as the game counts).
    bool isConsistent() const;
    // Draw chances the result earns: 0 when it fails its test, else (sqrt(6 score + 7225) - 85) / 30
    // truncated, so n chances need a score of 150 n^2 + 850 n.
    int convertToChance() const;

    std::int32_t score = 0;
    std::int32_t count = 0;   // scrambled
    QString strStartTime;     // "YYYY-MM-dd HH:mm:ss", "" when not set
    QString strEndTime;
};
