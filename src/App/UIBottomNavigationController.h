#pragma once

#include "Platform/Ui/NavigationController.h"

// The navigation controller presented screens (the app detail) live in: its bar stands at the bottom of
// the screen and the content reaches under it, on the application background.
class UIBottomNavigationController : public ui::NavigationController {
    Q_OBJECT

public:
    explicit UIBottomNavigationController(ui::ViewController* root = nullptr);
    ~UIBottomNavigationController() override;

protected:
    void viewDidLoad() override;
};
