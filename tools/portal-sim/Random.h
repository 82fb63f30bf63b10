#pragma once

#include <QString>

#include <cstdint>

namespace portalsim {

// Small deterministic generator (SplitMix64): the same seed gives the same catalogue on every machine and
// standard library, which std::uniform_*_distribution does not promise.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [lo, hi] (both inclusive); hi < lo yields lo.
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

    // True with probability percent / 100.
    bool chance(int percent) { return range(0, 99) < percent; }

    double unit() { return static_cast<double>(next() >> 11) / static_cast<double>(1ull << 53); }

    template <typename List>
    const auto& pick(const List& list) {
        return list.at(range(0, static_cast<int>(list.size()) - 1));
    }

private:
    std::uint64_t state_;
};

// Mixes a seed with the identity of one derived item (an app's comments, an image) so each item has its
// own stable stream independent of generation order.
inline std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0) {
    Random r(seed ^ (a * 0x100000001B3ull) ^ (b * 0xC2B2AE3D27D4EB4Full));
    r.next();
    return r.next();
}

inline std::uint64_t hashText(const QString& text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over UTF-16 units
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace portalsim
