#pragma once

// The page a paged list asks next. It moves on only when the page asked is accepted, so a page whose
// request failed or whose reply was refused is asked again; nothing needs taking back.
class PageCounter {
public:
    // The page to ask now (the next one), remembered as the page asked.
    int ask() {
        asked_ = next_;
        return asked_;
    }
    // The page of the request that runs or ran last.
    int asked() const { return asked_; }
    // The page asked arrived and was taken.
    void accepted() { next_ = asked_ + 1; }
    // The list starts again from page 1.
    void restart() { next_ = 1; }
    int next() const { return next_; }

private:
    int next_ = 1;
    int asked_ = 1;
};
