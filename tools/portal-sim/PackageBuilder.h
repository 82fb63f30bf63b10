#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace portalsim {

// What one generated package holds.
struct PackageShape {
    QString bundleId;
    QString version;
    QString displayName;    // CFBundleDisplayName
    QString englishName;    // the bundle folder and executable are named after it
    QByteArray iconPng;     // Payload/<Name>.app/Icon.png
    bool saveData = false;  // Container/Documents and Container/Library entries
    std::uint64_t seed = 0;
    std::int64_t size = 0;  // total bytes wanted; a package is never smaller than its fixed entries
};

// A real zip package (stored entries): Payload/<Name>.app/ with a binary Info.plist, an icon and an
// executable, optionally Container/ save data, and a stored filler entry that brings the archive to the
// size asked for (ZIP64 past 4 GiB). Only the small entries are held; the filler's bytes are made on
// demand at any offset, so a package of any size streams in constant memory. Immutable once built.
class Package {
public:
    static std::shared_ptr<const Package> build(const PackageShape& shape);

    std::int64_t size() const { return size_; }
    // Copies the bytes at [offset, offset + length) into out; the range must lie inside the package.
    void read(std::int64_t offset, char* out, std::int64_t length) const;
    QString bundleFolder() const { return bundleFolder_; }
    // A strong entity tag: the same for the same bytes, another one as soon as any byte differs.
    const QByteArray& etag() const { return etag_; }

private:
    Package() = default;
    void fillFiller(std::int64_t fillerOffset, char* out, std::int64_t length) const;

    QByteArray head_;  // local entries up to and including the filler's local header
    std::int64_t fillerSize_ = 0;
    QByteArray tail_;         // central directory and end records
    QByteArray fillerBlock_;  // the filler repeats this block, each copy stamped with its index
    std::int64_t size_ = 0;
    QString bundleFolder_;
    QByteArray etag_;
};

}  // namespace portalsim
