#pragma once

#include "Platform/Ui/Image.h"
#include "Platform/Ui/ImageView.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <stop_token>

// UIImageView(KVWebCacheCategory): a picture view loads its picture by address through KVWebDataManager,
// showing the placeholder meanwhile. A view asks for one address at a time: asking again cancels the
// earlier request, and an answer is applied only while the view still asks for that address. A view that
// is gone is never called. Only http and https addresses are fetched; any other leaves the placeholder.
// The bytes are decoded off the main thread (views asking for the same bytes meanwhile share the decode),
// the newest asked first, and the picture shown on it; a decode no view waits for any more is dropped, or
// stopped if it runs. A picture decoded before at a size that covers the view is shown at once.
// A picture refused or broken keeps the placeholder and is not fetched again in this run.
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

// Tests: called on the decoding thread, with the address and what asks the decode to stop, as each decode
// starts; it may block to hold the decode. Empty: none. A decode takes the gate set when it was asked for.
void setDecodeGateForTesting(std::function<void(const QString& address, std::stop_token stop)> gate);

}  // namespace UIImageViewKVWebCache
