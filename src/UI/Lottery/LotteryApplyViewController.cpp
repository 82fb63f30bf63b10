/*
 * Builds the player's application form: a picture panel with OK and Cancel buttons plus name and
 * contact fields, all placed one panel height above the screen at load. On appearing, layoutFields
 * slides them down and the fields are prefilled from LotteryCenter. While typing, each field is
 * capped by display width. commit checks the fields and sends the application through
 * sendFormRequest, which keeps request_ and the busy panel up until a reply or failure. On success
 * the values are stored and back slides the form up and pops it. The destructor cancels a pending
 * request.
 */
#include "UI/Lottery/LotteryApplyViewController.h"

#include <QJsonDocument>

#include "Lottery/LotteryCenter.h"
#include "Lottery/LotteryRequests.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/SharedFunctions.h"
#include "UI/Widgets/StringTable.h"
#include "UI/Widgets/UICustomAlertView.h"

namespace {

// Duration of both the slide in and the slide out.
constexpr double kSlideSeconds = 0.2;
// Field frame values shared by makeField and layoutFields, so both place the fields the same way.
constexpr qreal kFieldX = 20;
constexpr qreal kFieldWidth = 275;
constexpr qreal kFieldHeight = 30;

const QString kNameMessage = QStringLiteral("请重新输入玩家名，玩家名应该由2-8个中文或者2-16个英文字符组成");
const QString kContactMessage = QStringLiteral("请输入您的联系方式，电话号码或者QQ");

// One confirm button and no delegate: the alert only informs, and the form stays open for editing.
void showAlert(const QString& message) {
    auto* alert = new ui::AlertView(QStringLiteral("Yoquel游戏中心"), message, nullptr, QStringLiteral("确定"));
    alert->show();
}

ui::TextField* makeField(qreal y, const QString& placeholderKey, ui::TextFieldDelegate* delegate) {
    auto* field = new ui::TextField(QRectF(kFieldX, y, kFieldWidth, kFieldHeight));
    field->setFont(platform::text::systemFont(14));
    field->setTextColor(Qt::white);
    field->setBackground(ui::Image::named(QStringLiteral("game_input_bg.png")));
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    // An empty left view pads the text off the field's edge.
    field->setLeftView(new ui::View(QRectF(0, 0, 3, kFieldHeight)));
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setPlaceholder(localizedString(placeholderKey));
    field->setPlaceholderColor(QColor(150, 150, 150));
    field->setDelegate(delegate);
    return field;
}

}  // namespace

LotteryApplyViewController::LotteryApplyViewController() {
    YOQUEL_ASSERT_MAIN_THREAD();
}

LotteryApplyViewController::~LotteryApplyViewController() {
    if (request_) {
        request_->clearDelegatesAndCancel();
        // The cancelled submission would otherwise leave the busy panel up for good.
        UIShowBusyView::hide();
    }
}

void LotteryApplyViewController::viewDidLoad() {
    ui::View* root = view();
    root->setBackgroundColor(QColor(27, 31, 38));

    const ui::Image panelImage = ui::Image::named(QStringLiteral("game_commit_bg.png"));
    const QSizeF panelSize = panelImage.size();
    // The panel starts with y = -height, wholly above the screen; viewDidAppear slides it down.
    auto* panel = new ui::View(QRectF(0, -panelSize.height(), panelSize.width(), panelSize.height()));
    // The picture is the panel's size, so one image view shows it as its pattern would (the kit's
    // pattern brush draws @2x pictures at half size).
    panel->addSubview(new ui::ImageView(panelImage));
    root->addSubview(panel);
    panelView_ = panel;

    // Button frames are relative to the panel, so the buttons move with it.
    auto* ok = new ui::Button(QRectF(30, 220, 117, 31));
    ok->setBackgroundImage(ui::Image::named(QStringLiteral("game_button_ok.png")));
    ok->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* sender) { commit(sender); });
    panel->addSubview(ok);
    okButton_ = ok;
    auto* cancel = new ui::Button(QRectF(170, 220, 117, 31));
    cancel->setBackgroundImage(ui::Image::named(QStringLiteral("game_button_cancel.png")));
    cancel->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* sender) { back(sender); });
    panel->addSubview(cancel);
    cancelButton_ = cancel;

    const qreal h = panelSize.height();
    // Starts above the screen by the panel's height like the panel; the fields are added to root,
    // not to the panel, so layoutFields must move them separately.
    ui::TextField* name = makeField(110 - h, QStringLiteral("PLACEHOLDER_INPUT_USERNAME"), this);
    name->setReturnKeyType(ui::ReturnKeyType::Next);
    name->setAutocorrectionType(ui::AutocorrectionType::No);
    root->addSubview(name);
    usernameTextField_ = name;
    ui::TextField* contact = makeField(190 - h, QStringLiteral("PLACEHOLDER_INPUT_CONTACT"), this);
    contact->setReturnKeyType(ui::ReturnKeyType::Done);
    contact->setKeyboardType(ui::KeyboardType::PhonePad);
    root->addSubview(contact);
    contactTextField_ = contact;
}

void LotteryApplyViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
    // Reset so back can run again after the form reappears.
    closing_ = false;
}

void LotteryApplyViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    const qreal screenHeight = ui::Window::mainScreenSize().height();
    // Over 480 points the taller layout 20/130/190 is used, else 0/110/170, e.g. a 568-point
    // screen minus a 0-height status bar gives 568, the taller one.
    const qreal h = screenHeight - ui::Application::shared().statusBarFrame().height();
    QPointer<LotteryApplyViewController> self(this);
    ui::animate(kSlideSeconds, [self, h] {
        // The controller may be gone by the time the animation block runs.
        if (!self) return;
        if (h > 480)
            self->layoutFields(20, 130, 190);
        else
            self->layoutFields(0, 110, 170);
    });
    usernameTextField_->setText(stringOrEmpty(LotteryCenter::playerName()));
    contactTextField_->setText(stringOrEmpty(LotteryCenter::playerContact()));
    // The keyboard opens on the name field first.
    usernameTextField_->becomeFirstResponder();
}

void LotteryApplyViewController::layoutFields(qreal panelY, qreal nameY, qreal contactY) {
    if (panelView_) panelView_->setFrame(QRectF(panelView_->frame().x(), panelY, panelView_->frame().width(),
                                                panelView_->frame().height()));
    if (usernameTextField_) usernameTextField_->setFrame(QRectF(kFieldX, nameY, kFieldWidth, kFieldHeight));
    if (contactTextField_) contactTextField_->setFrame(QRectF(kFieldX, contactY, kFieldWidth, kFieldHeight));
}

QString LotteryApplyViewController::enteredName() const {
    return usernameTextField_ ? usernameTextField_->text() : QString();
}

QString LotteryApplyViewController::enteredContact() const {
    return contactTextField_ ? contactTextField_->text() : QString();
}

// ---- typing

bool LotteryApplyViewController::shouldChangeCharactersInRange(ui::TextField* textField, ui::TextRange range,
                                                               const QString& replacement) {
    // Deletions always pass, even when the current text is already over the cap.
    if (replacement.isEmpty()) return true;
    QString result = textField->text();
    // Builds the text as it would become, e.g. "ab" with range (1, 0) and "c" gives "acb", and
    // measures that.
    result.replace(range.location, range.length, replacement);
    const int cap = textField == contactTextField_.data() ? kMaxContactWidth : kMaxNameWidth;
    return displayWidthOfString(result) <= cap;
}

bool LotteryApplyViewController::shouldReturn(ui::TextField* textField) {
    if (textField == usernameTextField_.data()) {
        if (contactTextField_) contactTextField_->becomeFirstResponder();
    } else if (textField == contactTextField_.data()) {
        commit(nullptr);
    }
    // The return key is fully handled here: it either moves focus to the contact field or submits.
    return false;
}

// ---- checking and sending

bool LotteryApplyViewController::verifyTextFields() {
    const QString name = enteredName();
    // Both the character count and displayWidthOfString are checked, so a name must be long enough
    // and not too wide.
    if (name.size() < kMinNameLength || displayWidthOfString(name) > kMaxNameWidth) {
        showAlert(kNameMessage);
        return false;
    }
    const QString contact = enteredContact();
    // The contact is checked by character count only.
    if (contact.size() < kMinContactLength || contact.size() > kMaxContactLength) {
        showAlert(kContactMessage);
        return false;
    }
    return true;
}

void LotteryApplyViewController::commit(QObject* sender) {
    Q_UNUSED(sender);
    // One submission at a time: a second tap while the first is on its way would send the form twice.
    if (request_ || !verifyTextFields()) return;
    // On success the sent values are stored and back(nullptr) also tells the delegate.
    sendFormRequest(lottery::applicationRequest(enteredName(), enteredContact()),
                    [this](const QString& name, const QString& contact) {
                        LotteryCenter::setPlayerName(name);
                        LotteryCenter::setPlayerContact(contact);
                        back(nullptr);
                    });
}

void LotteryApplyViewController::sendFormRequest(
    std::shared_ptr<platform::HttpRequest> request,
    std::function<void(const QString& name, const QString& contact)> onSuccess,
    std::function<void(const QJsonObject& reply)> onOther) {
    // Stays up until the completion block, the failed block or the destructor hides it.
    UIShowBusyView::show();
    // Captured at send time, so the values stored on success are the ones sent even if the fields
    // change meanwhile.
    const QString name = enteredName();
    const QString contact = enteredContact();
    request_ = std::move(request);
    request_->setCompletionBlock([this, name, contact, onSuccess, onOther](platform::HttpRequest& r) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.responseData());
        // An unparsable or non-object reply becomes an empty object before the status check.
        const QJsonObject reply = doc.isObject() ? doc.object() : QJsonObject();
        // Cleared before the callbacks run, so a callback may send again through commit.
        request_.reset();
        UIShowBusyView::hide();
        if (isStatusSuccess(reply)) {
            if (onSuccess) onSuccess(name, contact);
        } else if (onOther) {
            onOther(reply);
        }
    });
    // On failure no callback runs; the form stays open and can be submitted again.
    request_->setFailedBlock([this](platform::HttpRequest&) {
        request_.reset();
        UIShowBusyView::hide();
    });
    request_->startAsynchronous();
}

// ---- closing

void LotteryApplyViewController::back(QObject* sender) {
    // A second close, e.g. a Cancel tap during the slide out after a successful submit, is
    // ignored.
    if (closing_) return;
    closing_ = true;
    // Only the success path passes no sender; Cancel passes its button, so the delegate hears only
    // of a completed application.
    if (!sender) {
        if (auto* d = delegate()) d->didAppliedLottery();
    }
    if (usernameTextField_) usernameTextField_->resignFirstResponder();
    if (contactTextField_) contactTextField_->resignFirstResponder();
    // Slides everything back up by the panel's height, to where it started.
    const qreal h = panelView_ ? panelView_->frame().height() : 0;
    QPointer<LotteryApplyViewController> self(this);
    ui::animate(
        kSlideSeconds, [self, h] { if (self) self->layoutFields(-h, 130 - h, 190 - h); },
        [self](bool) {
            if (!self) return;
            if (ui::NavigationController* nav = self->navigationController()) {
                // Pops only while still on top, so a controller pushed meanwhile is not popped
                // instead.
                if (nav->topViewController() == self) nav->popViewController(false);
            }
        });
}
