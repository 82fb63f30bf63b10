#pragma once

#include <QString>

#include <cstdint>

// Copies the save data a package carries (its "Container/" entries) into an installed app's data folder.
// Writes stay inside that folder: names that are absolute or hold "..", "." or empty components are
// refused, links in the archive are never made and links on disk are never followed, entries are streamed
// under a size cap instead of being read whole on their header's word, and each file is written to a
// temporary name and renamed into place. Any thread.
class SaveDataImporter {
public:
    struct Limits {
        std::uint64_t maxEntryBytes = 512ull << 20;
        std::uint64_t maxTotalBytes = 2ull << 30;
        int maxEntries = 100000;
    };

    // The bundle identifier named by the package's own Payload/<Name>.app/Info.plist; null when there is
    // none or the package cannot be read.
    static QString packageBundleIdentifier(const QString& packagePath);

    // Writes every Container/ entry below dataFolder. "Container/", "Container/Documents/",
    // "Container/Library/" and "Container/tmp/" are skipped (those folders exist); a folder entry creates
    // its folder with the folders above it; a file entry is written only when its folder exists and its
    // bytes read back whole and intact. False when the package or the folder cannot be opened.
    static bool importContainer(const QString& packagePath, const QString& dataFolder, const Limits& limits);
    static bool importContainer(const QString& packagePath, const QString& dataFolder) {
        return importContainer(packagePath, dataFolder, Limits());
    }

    // Whether any entry name begins with "Container/". ok becomes false when the package cannot be opened.
    static bool hasSaveData(const QString& packagePath, bool* ok);
};
