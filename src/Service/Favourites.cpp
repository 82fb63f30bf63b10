// The favourites: followed topics and kept albums, held in memory and mirrored in property-list files.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <functional>

#include "Model/AppSubjects.h"
#include "Model/Attention.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Service/AppGlobal.h"
#include "Service/SandboxScoped.h"

namespace {

Q_LOGGING_CATEGORY(lcFavourites, "yoquel.favourites")

// One favourites list and its file. The list is loaded on first use; a file that exists but cannot be read
// is moved aside to a backup before the next save replaces it.
template <class Record>
class FavouriteList {
public:
    using Ptr = std::shared_ptr<Record>;

    struct Kind {
        const char* folder;
        const char* file;
        const char* notification;
        std::function<Ptr(const QVariantMap&)> fromLocal;
        std::function<QVariantMap(const Ptr&)> toLocal;
    };

    explicit FavouriteList(Kind kind) : kind_(std::move(kind)) {}

    QString folderPath() const {
        return QDir(platform::sandbox::documentsPath()).filePath(QLatin1String(kind_.folder));
    }
    QString filePath() const { return QDir(folderPath()).filePath(QLatin1String(kind_.file)); }

    const QList<Ptr>& items() {
        if (!loaded_) load();
        return items_;
    }

    // Reads the file again, replacing what is held.
    void load() {
        loaded_ = true;
        unreadable_ = false;
        items_.clear();
        QDir().mkpath(folderPath());
        const QString path = filePath();
        if (!QFileInfo::exists(path)) return;
        const std::optional<QVariant> root = platform::plist::readFile(path);
        if (!root || root->typeId() != QMetaType::QVariantList) {
            qCWarning(lcFavourites) << "unreadable favourites file kept for a backup:" << path;
            unreadable_ = true;
            return;
        }
        for (const QVariant& element : root->toList()) {
            if (element.typeId() != QMetaType::QVariantMap) continue;
            if (Ptr record = kind_.fromLocal(element.toMap())) items_.append(record);
        }
    }

    bool contains(const Ptr& record) {
        if (!record) return false;
        for (const Ptr& held : items()) {
            if (held->ID == record->ID) return true;
        }
        return false;
    }

    void add(const Ptr& record) {
        if (!record || contains(record)) return;
        items_.append(record);
        save();
        changed();
    }

    void remove(const Ptr& record) {
        if (!record) return;
        items();
        for (qsizetype i = 0; i < items_.size(); ++i) {
            if (items_[i]->ID != record->ID) continue;
            items_.removeAt(i);
            save();
            changed();
            return;
        }
    }

    void save() {
        QVariantList array;
        for (const Ptr& record : items_) array.append(kind_.toLocal(record));
        QDir().mkpath(folderPath());
        const QString path = filePath();
        if (unreadable_ && QFileInfo::exists(path)) {
            if (!QFile::rename(path, backupPath())) {
                qCWarning(lcFavourites) << "cannot keep the unreadable favourites file; not saving" << path;
                return;
            }
        }
        unreadable_ = false;
        if (!platform::plist::writeXmlFileAtomically(path, array)) {
            qCWarning(lcFavourites) << "cannot save the favourites file" << path;
        }
    }

private:
    // Beside the file, never over an earlier backup.
    QString backupPath() const {
        const QString base = filePath() + QStringLiteral(".unreadable");
        QString candidate = base;
        for (int n = 1; QFileInfo::exists(candidate); ++n)
            candidate = base + QLatin1Char('.') + QString::number(n);
        return candidate;
    }

    void changed() const {
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kind_.notification));
    }

    Kind kind_;
    QList<Ptr> items_;
    bool loaded_ = false;
    bool unreadable_ = false;
};

struct Favourites {
    FavouriteList<Attention> attentions{
        {"Attention", "AttentionLocal.plist", AppGlobal::kAttentionChangedNotification,
         &Attention::attentionWithLocalDictionary, &Attention::dictionaryWithAttention}};
    FavouriteList<AppSubjects> albums{{"Album", "AlbumLocal.plist", AppGlobal::kAlbumChangedNotification,
                                       &AppSubjects::AppSubjectsFromLocalDictionary,
                                       &AppSubjects::dictionaryWithalbum}};
};

Favourites& favourites() {
    static auto* holder = new SandboxScoped<Favourites>;  // outlives exit-time teardown
    AppGlobal::installCatalogueHooks();
    return holder->get([] { return std::make_shared<Favourites>(); });
}

}  // namespace

QList<std::shared_ptr<Attention>> AppGlobal::getCurrentAttentions() {
    return favourites().attentions.items();
}

bool AppGlobal::isAttentioned(const std::shared_ptr<Attention>& topic) {
    return favourites().attentions.contains(topic);
}

void AppGlobal::addAttention(const std::shared_ptr<Attention>& topic) {
    favourites().attentions.add(topic);
}

void AppGlobal::removeAttention(const std::shared_ptr<Attention>& topic) {
    favourites().attentions.remove(topic);
}

void AppGlobal::updateAttentionFromLocal() {
    favourites().attentions.load();
}

void AppGlobal::saveAttentionToLocal() {
    favourites().attentions.save();
}

QString AppGlobal::getAttentionDirectorySavePath() {
    return favourites().attentions.folderPath();
}

QList<std::shared_ptr<AppSubjects>> AppGlobal::getCurrentAlbums() {
    return favourites().albums.items();
}

bool AppGlobal::isAlbumKeeped(const std::shared_ptr<AppSubjects>& album) {
    return favourites().albums.contains(album);
}

void AppGlobal::addAlbum(const std::shared_ptr<AppSubjects>& album) {
    favourites().albums.add(album);
}

void AppGlobal::removeAlbum(const std::shared_ptr<AppSubjects>& album) {
    favourites().albums.remove(album);
}

void AppGlobal::updateAlbumFromLocal() {
    favourites().albums.load();
}

void AppGlobal::saveAlbumsToLocal() {
    favourites().albums.save();
}

QString AppGlobal::getAlbumDirectorySavePath() {
    return favourites().albums.folderPath();
}
