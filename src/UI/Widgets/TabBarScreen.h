#pragma once

// A screen that stands above the tab bar when its lists are at rest: every tab's root and the screens
// pushed on a tab whose lists move the bar while the user drags them. A drag may leave the bar away when
// the user leaves such a screen, so the tab's stack shows the bar again whenever one comes into view
// (pushed, gone back to, or uncovered by a closing modal screen), unless one of its lists lies at its end
// where the bar would cover the last row. Screens without the mark keep the bar as they find it.
class TabBarScreen {
public:
    virtual ~TabBarScreen() = default;
};
