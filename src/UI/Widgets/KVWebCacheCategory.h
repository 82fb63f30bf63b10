#pragma once

#include "Platform/Ui/Image.h"
#include "Platform/Ui/ImageView.h"

#include <QString>
#include <QUrl>

#include <functional>

// UIImageView(KVWebCacheCategory): a picture view loads its picture by address through KVWebDataManager,
// showing the placeholder meanwhile. A view asks for one address at a time: asking again cancels the
// earlier request, and an answer is applied only while the view still asks for that address. A view that
// is gone is never called. Only http and https addresses are fetched; any other leaves the placeholder.
// Main thread only.
namespace UIImageViewKVWebCache {

// Text forms: a text that is not a strict URL (a blank, a Chinese character ...) requests nothing and
// leaves the placeholder.
void setImageWithString(ui::ImageView* view, const QString& address);
void setImageWithString(ui::ImageView* view, const QString& address, const ui::Image& placeholder);
void setImageWithURL(ui::ImageView* view, const QUrl& url);
void setImageWithURL(ui::ImageView* view, const QUrl& url, const ui::Image& placeholder);
void setImageWithURL(ui::ImageView* view, const QUrl& url, bool refreshCache);
void setImageWithURL(ui::ImageView* view, const QUrl& url, bool refreshCache, const ui::Image& placeholder);
// With shape: each picture that arrives is shown as shape makes it (a full-screen page turns a wide one
// upright); the placeholder is shown as given.
void setImageWithURL(ui::ImageView* view, const QUrl& url, const ui::Image& placeholder,
                     std::function<ui::Image(const ui::Image&)> shape);
void cancelCurrentImageLoad(ui::ImageView* view);

// The address the view asks for now; empty when none.
QUrl currentImageURL(const ui::ImageView* view);

}  // namespace UIImageViewKVWebCache
