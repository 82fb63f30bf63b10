#include "Platform/Media/QrReaderController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>

#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Media/MediaEngine.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Toolbar.h"
#include "Platform/Ui/Window.h"

namespace media {

namespace {

// Camera pictures are read at most this often; the rest only show.
constexpr qint64 kDecodeIntervalMs = 200;

qint64 monotonicMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

const QString kPickPrompt = QStringLiteral("没有可用的摄像头\n请选择一张二维码图片");
const QString kNothingFound = QStringLiteral("图片中没有找到二维码\n请另选一张图片");

}  // namespace

// ---- QrReaderView ----

QrReaderView::QrReaderView(const QRectF& frame) : ui::View(frame) {
    setBackgroundColor(Qt::black);
    setClipsToBounds(true);
    preview_ = new ui::ImageView(bounds());
    preview_->setContentMode(ui::ContentMode::ScaleAspectFill);
    addSubview(preview_);

    prompt_ = new ui::Label(QRectF(20, 0, 280, 44));
    prompt_->setBackgroundColor(Qt::transparent);
    prompt_->setTextColor(Qt::white);
    prompt_->setFont(platform::text::systemFont(14));
    prompt_->setNumberOfLines(2);
    prompt_->setTextAlignment(ui::TextAlignment::Center);
    prompt_->setHidden(true);
    addSubview(prompt_);

    pick_ = new ui::Button(QRectF(0, 0, 120, 36));
    pick_->setTitle(QStringLiteral("选择图片"));
    pick_->setTitleColor(Qt::white);
    pick_->setTitleColor(Qt::gray, ui::ControlStateHighlighted);
    pick_->titleLabel()->setFont(platform::text::boldSystemFont(15));
    pick_->setBackgroundColor(QColor(0x2f, 0x6b, 0xd8));
    pick_->layer()->setCornerRadius(6);
    pick_->setHidden(true);
    addSubview(pick_);
}

QrReaderView::~QrReaderView() = default;

void QrReaderView::showPrompt(bool shown, const QString& text) {
    prompt_->setText(text);
    prompt_->setHidden(!shown);
    pick_->setHidden(!shown);
    // Without a camera picture the area is a dim grey, so an overlay's dark frame still shows its window.
    setBackgroundColor(shown && preview_->image().isNull() ? QColor(0x4a, 0x4f, 0x52) : QColor(Qt::black));
}

void QrReaderView::layoutSubviews() {
    const QRectF b = bounds();
    preview_->setFrame(b);
    // In the middle, where a reading window stands clear of any overlay around it.
    const qreal y = std::round(b.height() * 0.5 - 50);
    prompt_->setFrame(QRectF(50, y, b.width() - 100, 44));
    pick_->setFrame(QRectF(std::round((b.width() - 120) / 2), y + 54, 120, 36));
}

// ---- QrReaderController ----

QrReaderController::QrReaderController() {
    YOQUEL_ASSERT_MAIN_THREAD();
    scanner_.setSymbologyConfig(QrImageScanner::kSymbologyNone, QrImageScanner::kConfigEnable, 1);
}

QrReaderController::~QrReaderController() {
    stopCamera();
}

bool QrReaderController::cameraAvailable() {
    if (qEnvironmentVariable("YOQUEL_CAMERA").compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return false;
    engine::Engine* e = mediaEngine();
    return e && e->hasCamera();
}

QrReaderView* QrReaderController::readerView() {
    view();
    return readerView_.data();
}

void QrReaderController::loadView() {
    auto* root = new ui::View(QRectF(QPointF(0, 0), ui::Window::mainScreenSize()));
    root->setBackgroundColor(Qt::black);
    root->setAutoresizesSubviews(true);
    auto* reader = new QrReaderView(root->bounds());
    reader->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    root->addSubview(reader);
    readerView_ = reader;
    reader->pickButton()->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) {
        // The chooser runs its own event loop: not from inside the touch that asked for it.
        QMetaObject::invokeMethod(
            this, [this] { pickPictureFile(); }, Qt::QueuedConnection);
    });

    auto* bar = new ui::Toolbar(QRectF(0, root->bounds().height() - ui::Toolbar::kHeight,
                                       root->bounds().width(), ui::Toolbar::kHeight));
    bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    bar->setBarStyle(ui::BarStyle::Black);
    const QPointer<QrReaderController> self(this);
    bar->setItems({new ui::BarButtonItem(QStringLiteral("取消"), ui::BarButtonItem::Style::Bordered, [self] {
        if (self && self->delegate_) self->delegate_->readerDidCancel(self.data());
    })});
    bar->setHidden(!showsControls_);
    root->addSubview(bar);
    controls_ = bar;
    setView(root);
}

void QrReaderController::setShowsReaderControls(bool shows) {
    showsControls_ = shows;
    if (controls_) controls_->setHidden(!shows);
}

void QrReaderController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    reading_ = true;
    if (cameraAvailable()) {
        startCamera();
    }
    if (readerView_) readerView_->showPrompt(!camera_, kPickPrompt);
}

void QrReaderController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    stopCamera();
}

void QrReaderController::startCamera() {
    if (camera_) return;
    engine::Engine* e = mediaEngine();
    if (!e) return;
    camera_ = e->createCamera(this);
    camera_->start();
}

void QrReaderController::cameraFailed() {
    // A camera that fails leaves the picture file as the way in.
    stopCamera();
    if (readerView_) readerView_->showPrompt(true, kPickPrompt);
}

void QrReaderController::stopCamera() {
    // Also called from the camera's own callbacks, which allow it.
    if (camera_) camera_->stop();
    camera_.reset();
}

void QrReaderController::pictureArrived(const QImage& picture) {
    if (!reading_) return;
    if (readerView_) readerView_->preview()->setImage(ui::Image(picture));
    const qint64 now = monotonicMs();
    if (now - lastDecodeMs_ < kDecodeIntervalMs) return;
    lastDecodeMs_ = now;
    QList<QrSymbol> symbols = scanner_.scanImage(picture);
    if (!symbols.isEmpty()) deliver({symbols, picture});
}

bool QrReaderController::scanPicture(const QImage& image) {
    if (!reading_) return false;
    QList<QrSymbol> symbols = scanner_.scanImage(image);
    if (symbols.isEmpty()) {
        if (readerView_) readerView_->showPrompt(true, kNothingFound);
        return false;
    }
    if (readerView_) readerView_->preview()->setImage(ui::Image(image));
    deliver({symbols, image});
    return true;
}

bool QrReaderController::scanPictureFile(const QString& path) {
    // A photo is read scaled down to the decode budget (a code in it stays many pixels per module),
    // rather than in full, which Qt refuses past its allocation limit.
    QFile file(path);
    const QImage image = file.open(QIODevice::ReadOnly) ? ui::Image::readBounded(&file) : QImage();
    if (image.isNull()) {
        if (readerView_) readerView_->showPrompt(true, kNothingFound);
        return false;
    }
    return scanPicture(image);
}

void QrReaderController::pickPictureFile() {
    QWidget* parent = nullptr;
    if (ui::View* v = view(); v && v->window() && v->window()->graphicsView())
        parent = v->window()->graphicsView()->window();
    const QPointer<QrReaderController> self(this);
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("选择二维码图片"), QDir::homePath(),
        QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"), nullptr, QFileDialog::DontUseNativeDialog);
    if (!self || path.isEmpty()) return;
    scanPictureFile(path);
}

void QrReaderController::deliver(const QrReaderResult& result) {
    reading_ = false;
    stopCamera();
    if (delegate_) delegate_->readerDidFinishPicking(this, result);
}

}  // namespace media
