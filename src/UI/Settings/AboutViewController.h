#pragma once

#include <QPointer>

#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/ViewController.h"

// The about screen: one picture of the product's credits.
class AboutViewController : public ui::ViewController {
    Q_OBJECT

public:
    AboutViewController();
    void backButtonTapped();
    ui::ScrollView* scrollView() const { return scroll_.data(); }

protected:
    void viewDidLoad() override;

private:
    QPointer<ui::ScrollView> scroll_;
};
