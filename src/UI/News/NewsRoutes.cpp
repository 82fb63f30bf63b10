#include "UI/News/NewsRoutes.h"

#include "Platform/Ui/Image.h"
#include "UI/News/ArticleTemplate.h"
#include "UI/News/DetailController.h"
#include "UI/Widgets/ScreenRoutes.h"

void installNewsRoutes() {
    // As the app detail's related tab opens a review or guide.
    screenRoutes().makeArticle = [](const QString& appName, qint64 articleId,
                                    bool isRaider) -> ui::ViewController* {
        auto* controller = new DetailController();
        controller->setStrAppName(appName);
        controller->setNavBackground(ui::Image::named(QStringLiteral("evaluate_detail.png")));
        controller->setDetailTag(article::kGuide);
        controller->setDetailID(articleId);
        controller->setIsRaider(isRaider);
        return controller;
    };
}
