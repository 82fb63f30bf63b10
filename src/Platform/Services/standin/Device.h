#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <optional>

namespace standin {

// The stand-in phone's app storage: root/<UUID>/<Name>.app is an installed app, root/<UUID>/Documents,
// Library and tmp its data folder. Apps may also be added or removed by hand (tests, benchmarks): the
// tree on disk is the truth, read again where it matters. Thread-safe; one operation at a time.
class Device {
public:
    using Progress = std::function<void(const QString& status, int percent)>;

    static Device& shared();

    // The folder of the tree: the one set here, else YOQUEL_DEVICE_ROOT, else $YOQUEL_HOME/device, else
    // ~/.local/share/yoquel/device.
    void setRoot(const QString& root);
    QString root() const;

    // YqInstallationResult codes.
    int install(const QString& packagePath, const Progress& progress);
    int uninstall(const QString& bundleId, const Progress& progress);
    // The information dictionaries (with "Path" and "Container") ordered by bundle identifier; absent when
    // the tree cannot be read. filter: the identifiers asked for, or absent for all.
    std::optional<QVariantList> lookup(const QString& applicationType,
                                       const std::optional<QStringList>& filter);
    bool isInstalled(const QString& bundleId);
    QString localizedName(const QString& bundleId);
    QByteArray iconPng(const QString& bundleId);

private:
    struct App {
        QString container;
        QString appPath;
        // The Info.plist dictionary with "Path", "Container" and "ApplicationType" added: what a lookup
        // answers, made once per read of the file rather than copied for every answer.
        QVariantMap info;
        QByteArray plistPath;           // the Info.plist's path as the file system spells it
        qsizetype plistPathInRoot = 0;  // where plistPath goes on below the root (0: not below it)
        qint64 plistStamp = 0;          // modification time in nanoseconds
        qint64 plistSize = -1;
        quint64 seenAtScan = 0;
    };

    QString rootLocked() const;
    // Reads the tree again, re-parsing only the Info.plist files that changed; the identifier index and the
    // ordered answer are rebuilt only when something changed. False when root is unreadable.
    bool rescanLocked();
    void reindexLocked();
    // The first time this process uses a tree: removes the staging folders an installation left when its
    // process was killed (as large as the package). The one installation that runs holds the lock while
    // its staging folder exists, so none is in use here.
    void sweepStagingLocked(const QString& root);
    // The app of an identifier, from the index when its Info.plist is unchanged, else after a rescan.
    const App* findLocked(const QString& bundleId);
    // rootFd: the root, open, or AT_FDCWD.
    bool stillValid(const App& app, int rootFd) const;
    std::optional<App> readContainer(const QString& container);

    mutable std::mutex mutex_;
    QString root_;
    QString indexedRoot_;
    QString sweptRoot_;
    QHash<QString, App> byContainer_;   // every container seen at the last rescan
    QHash<QString, QString> byBundle_;  // bundle identifier -> container
    bool indexStale_ = true;            // byBundle_ and allApps_ no longer follow byContainer_
    quint64 scans_ = 0;
    QVariantList allApps_;  // every app's answer dictionary, in identifier order
    QSet<QString> keys_;    // every dictionary key read, stored once
};

}  // namespace standin
