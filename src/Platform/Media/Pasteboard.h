#pragma once

#include <QString>
#include <QUrl>

namespace media {

// The general pasteboard over the desktop clipboard. Main thread only.
class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    // The text on the pasteboard; null when it holds none.
    QString string() const;
    void setString(const QString& text);

    // The address on the pasteboard; an empty QUrl when it holds none. Setting an address also puts its
    // text on the pasteboard, so pasting into a text field gives the address.
    QUrl url() const;
    void setUrl(const QUrl& url);

private:
    Pasteboard() = default;
};

}  // namespace media
