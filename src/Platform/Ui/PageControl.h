#pragma once

#include "Platform/Ui/Control.h"

namespace ui {

// A row of dots, one per page, the current one lit. A tap on the left half goes one page back, on the
// right half one page on, and sends value-changed.
class PageControl : public Control {
    Q_OBJECT

public:
    static constexpr qreal kDotDiameter = 7;
    static constexpr qreal kDotPitch = 16;

    explicit PageControl(const QRectF& frame = QRectF());
    ~PageControl() override;

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);  // clamped to the pages
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    // With deferring on, a tap changes currentPage but the dots wait for updateCurrentPageDisplay().
    bool defersCurrentPageDisplay() const { return defers_; }
    void setDefersCurrentPageDisplay(bool defers) { defers_ = defers; }
    void updateCurrentPageDisplay();
    int displayedPage() const { return displayed_; }

    QColor pageIndicatorTintColor() const { return dotColor_; }
    void setPageIndicatorTintColor(const QColor& color);
    QColor currentPageIndicatorTintColor() const { return currentDotColor_; }
    void setCurrentPageIndicatorTintColor(const QColor& color);

    QSizeF sizeForNumberOfPages(int pages) const;
    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void endTrackingWithTouch(Touch* touch, Event* event) override;
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    int pages_ = 0;
    int current_ = 0;
    int displayed_ = 0;
    bool hidesForSinglePage_ = false;
    bool defers_ = false;
    QColor dotColor_ = QColor(255, 255, 255, 80);
    QColor currentDotColor_ = Qt::white;
};

}  // namespace ui
