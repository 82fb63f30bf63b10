#include "App/LeadingHelper.h"

#include "App/ApplicationWindow.h"
#include "App/ShellImages.h"
#include "Platform/Core/MainThread.h"
#include "Service/AppDatabase.h"
#include "Service/AppGlobal.h"
#include "Service/SandboxScoped.h"
#include "Service/ServiceHooks.h"
#include "UI/Widgets/HUDView.h"

namespace {

bool validType(int type) { return type >= 0 && type < LeadingHelper::kLeadingCount; }

const char* const kPictureBases[LeadingHelper::kLeadingCount] = {
    "热门关注", "合辑收藏", "管理", "热门关注列表", "应用详情", "收藏页",
};

}  // namespace

LeadingHelper& LeadingHelper::sharedHelper() {
    static auto* holder = new SandboxScoped<LeadingHelper>;  // never torn down at exit
    return holder->get([] { return std::make_shared<LeadingHelper>(); });
}

void LeadingHelper::installServiceHooks() {
    serviceHooks().loadAppState = [] { sharedHelper().loadAppState(); };
    serviceHooks().resetLeading = [] { sharedHelper().reset(); };
}

QString LeadingHelper::settingKey(int type) { return QStringLiteral("LeadingViewShowed_%1").arg(type); }

QString LeadingHelper::pictureName(int type, bool tallScreen) {
    if (!validType(type)) return {};
    return QString::fromUtf8(kPictureBases[type]) + (tallScreen ? QStringLiteral("_5") : QStringLiteral("_4"));
}

void LeadingHelper::showLeadingWithType(int type) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!validType(type)) return;
    LeadingHelper& helper = sharedHelper();
    if (helper.isLeadingShowed(type)) return;
    ApplicationWindow* window = ApplicationWindow::sharedWindow();
    const bool tall = window->bounds().height() > ui::kScreenHeight;
    HUDView::ShowHUDWithImage(packageImage(pictureName(type, tall)), window, false, 0, true, false);
    helper.saveLeadingShowed(type);
}

bool LeadingHelper::isLeadingShowed(int type) const { return validType(type) && showedValue_[type]; }

void LeadingHelper::saveLeadingShowed(int type) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!validType(type)) return;
    // Marked only once stored: a mark that could not be written shows the guide again, as the next start would.
    if (AppGlobal::updateSettingValueWithKey(QStringLiteral("true"), settingKey(type))) showedValue_[type] = true;
}

void LeadingHelper::loadAppState() {
    YOQUEL_ASSERT_MAIN_THREAD();
    for (int type = 0; type < kLeadingCount; ++type) {
        showedValue_[type] = AppGlobal::settingValueWithKey(settingKey(type)) == QLatin1String("true");
    }
}

void LeadingHelper::reset() {
    YOQUEL_ASSERT_MAIN_THREAD();
    // One transaction for all of them: a first start waits for the disk once.
    QList<std::pair<QString, QString>> values;
    for (int type = 0; type < kLeadingCount; ++type) {
        if (const QString key = settingKey(type); !key.isNull()) values.append({key, QStringLiteral("false")});
        showedValue_[type] = false;
    }
    AppDatabase::setValuesForKeys(values);
}
