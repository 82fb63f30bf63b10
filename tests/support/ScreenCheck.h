#pragma once

#include <QImage>
#include <QSet>
#include <QString>
#include <gtest/gtest.h>

namespace ui {
class View;
}

namespace testsupport {

// Renders `view` (a whole screen: usually the window, or a screen controller's view), writes it to
// outputDir(folder)/name.png for a person to look at, and checks that every visible label in it stands out
// from what lies under it. A label's text pixels are found by drawing its text in two probe colours; its
// contrast is the WCAG ratio between those pixels as drawn and the same pixels with the text left out.
// A label whose text shows nowhere (covered, clipped away) is not visible and not checked.
::testing::AssertionResult screenIsLegible(ui::View* view, const QString& folder, const QString& name);

// The check alone, for a view that is not saved as a picture.
::testing::AssertionResult labelsAreLegible(ui::View* view);

// A picture counts as drawn when it has more than a handful of distinct colours (sampled every 7 pixels).
inline bool isDrawn(const QImage& image) {
    if (image.isNull()) return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

// Lowest contrast a visible label may have. White text on white is 1.0; light grey hint text on white
// is about 2.
inline constexpr double kMinimumLabelContrast = 1.5;

}  // namespace testsupport
