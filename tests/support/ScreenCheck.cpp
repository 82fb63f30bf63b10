#include "support/ScreenCheck.h"

#include "Platform/Ui/Label.h"
#include "Platform/Ui/Snapshot.h"
#include "Platform/Ui/View.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testsupport {

namespace {

constexpr qreal kScale = 2.0;

double channel(int c) {
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(QRgb p) {
    return 0.2126 * channel(qRed(p)) + 0.7152 * channel(qGreen(p)) + 0.0722 * channel(qBlue(p));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The part of `root` in root coordinates, drawn over opaque white (what nothing covers shows as the
// window's white ground would).
QImage renderRegion(ui::View* root, const QRectF& region) {
    const QSize px(std::max(1, qCeil(region.width() * kScale)), std::max(1, qCeil(region.height() * kScale)));
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(kScale, kScale);
    painter.translate(-region.topLeft());
    const qreal opacity = root->opacity();
    const bool visible = root->isVisible();
    root->QGraphicsItem::setOpacity(1.0);
    root->QGraphicsItem::setVisible(true);
    ui::detail::renderItemTree(&painter, root);
    root->QGraphicsItem::setOpacity(opacity);
    root->QGraphicsItem::setVisible(visible);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

struct Finding {
    QString text;
    QRectF rect;
    double contrast;
};

// Labels of the tree that can be seen: not hidden, not transparent, with text, inside every clipping
// ancestor. `clip` is in root coordinates.
struct Candidate {
    ui::Label* label;
    QRectF rect;
    qreal opacity;  // the label's own alpha times its ancestors'
};

void collectLabels(ui::View* view, ui::View* root, const QRectF& clip, qreal opacity, std::vector<Candidate>& out) {
    if (!view || view->isHidden() || view->alpha() <= 0.01) return;
    QRectF visible = clip;
    const QRectF inRoot = view->convertRectToView(view->bounds(), root);
    if (view->clipsToBounds()) visible = visible.intersected(inRoot);
    if (visible.isEmpty()) return;
    opacity *= view->alpha();
    if (auto* label = qobject_cast<ui::Label*>(view)) {
        const QRectF rect = inRoot.intersected(visible);
        if (!label->text().trimmed().isEmpty() && !rect.isEmpty()) out.push_back({label, rect, opacity});
    }
    for (ui::View* sub : view->subviews()) collectLabels(sub, root, visible, opacity, out);
}

// The contrast of one label's text against what lies under it, or a negative value when the text
// cannot be seen at all (covered or clipped away). The glyphs are found by drawing the text in two probe
// colours, so text drawn in the colour of its ground is found too; what lies under them is the same
// screen with the text drawn transparent (the label's own background stays).
double labelContrast(ui::View* root, ui::Label* label, const QRectF& rect, qreal opacity) {
    const QColor color = label->textColor();
    const QImage drawn = renderRegion(root, rect);
    label->setTextColor(QColor(255, 0, 0));
    const QImage red = renderRegion(root, rect);
    label->setTextColor(QColor(0, 0, 255));
    const QImage blue = renderRegion(root, rect);
    label->setTextColor(Qt::transparent);
    const QImage under = renderRegion(root, rect);
    label->setTextColor(color);

    struct Pixel {
        int weight;
        QRgb drawn;
        QRgb under;
    };
    std::vector<Pixel> glyphs;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* r = reinterpret_cast<const QRgb*>(red.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(blue.constScanLine(y));
        const auto* d = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        const auto* u = reinterpret_cast<const QRgb*>(under.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            const int weight = std::abs(qRed(r[x]) - qRed(b[x])) + std::abs(qBlue(r[x]) - qBlue(b[x]));
            if (weight > 16) glyphs.push_back({weight, d[x], u[x]});
        }
    }
    if (glyphs.empty()) return -1.0;
    // The glyphs' cores, not their anti-aliased rims: the fifth of the glyph pixels drawn most fully.
    std::sort(glyphs.begin(), glyphs.end(), [](const Pixel& l, const Pixel& r) { return l.weight > r.weight; });
    // Text that shows nowhere with even half the strength its own opacity gives it lies behind something
    // drawn over it (a modal's dimming and panel, a floating section header it scrolled under): it is
    // covered, not faint, and not checked. A fully drawn glyph core differs by 510 between the probes.
    if (glyphs.front().weight < 510 * opacity * 0.5) return -1.0;
    const std::size_t core = std::max<std::size_t>(1, glyphs.size() / 5);
    std::vector<double> ratios;
    ratios.reserve(core);
    for (std::size_t i = 0; i < core; ++i) ratios.push_back(contrast(glyphs[i].drawn, glyphs[i].under));
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

}  // namespace

::testing::AssertionResult labelsAreLegible(ui::View* view) {
    if (!view) return ::testing::AssertionFailure() << "no view to check";
    view->layoutIfNeeded();
    std::vector<Candidate> labels;
    const QRectF bounds = view->bounds();
    // The root's own hidden flag and alpha do not count: a snapshot shows the view as laid out.
    for (ui::View* sub : view->subviews()) collectLabels(sub, view, bounds, 1.0, labels);
    std::vector<Finding> faint;
    for (const Candidate& c : labels) {
        const double ratio = labelContrast(view, c.label, c.rect, c.opacity);
        if (ratio >= 0 && ratio < kMinimumLabelContrast) faint.push_back({c.label->text(), c.rect, ratio});
    }
    if (faint.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << faint.size() << " label(s) do not stand out from what lies under them (contrast below "
            << kMinimumLabelContrast << "):";
    for (const Finding& f : faint)
        failure << "\n  \"" << f.text.toStdString() << "\" at (" << f.rect.x() << ", " << f.rect.y() << ", "
                << f.rect.width() << " x " << f.rect.height() << "): " << f.contrast;
    return failure;
}

::testing::AssertionResult screenIsLegible(ui::View* view, const QString& folder, const QString& name) {
    if (!view) return ::testing::AssertionFailure() << "no view for " << name.toStdString();
    const QString path = outputDir(folder) + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!ui::saveSnapshot(view, path))
        return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    auto result = labelsAreLegible(view);
    if (!result) result << "\n  picture: " << path.toStdString();
    return result;
}

}  // namespace testsupport
