/*
 * Builds a folding card that edits a PackageListModel. The constructor lays out a clickable
 * header, an editor with find, input, list and save controls, and a height animation, then
 * connects the model's changed signal to render. User actions go to the model: toggle, add,
 * discover, save, remove and load. render rebuilds the caption, badges, list and fold from the
 * model's state. Messages the model returns become info or error notifications, and the card's
 * width decides whether the add button sits beside or below the input.
 */
#include "ui/widgets/google_package_manager_card.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "logic/google_package_names.h"
#include "state/package_list_model.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// Duration of the editor's height animation on each fold.
constexpr int kFoldMilliseconds = 180;
// Below this card width the add button moves under the input.
constexpr int kRowBreakpoint = 560;
// The list's scroll area never grows taller than this; longer lists scroll inside it.
constexpr int kListMaxHeight = 168;
// With more names than this the list scrolls, so its scrollbar always shows.
constexpr std::size_t kNamesWithoutScrollbar = 4;

// The header row: a click anywhere on it folds the card open or shut.
class FoldHeader : public QWidget {
public:
    explicit FoldHeader(std::function<void()> onClick)
        : onClick_(std::move(onClick))
    {
        declareControl(*this);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A release reaches the widget that took the press, and its position is not checked, so a
    // press on the header dragged off before release still toggles.
    void mouseReleaseEvent(QMouseEvent*) override { onClick_(); }

private:
    std::function<void()> onClick_;
};

}  // namespace

// The model is a child of the card, so the two live and die together. The save label falls back to
// the localized default when none is given.
GooglePackageManagerCard::GooglePackageManagerCard(const ScreenContext& context, AppConnection account,
                                                   std::optional<QString> saveLabel,
                                                   std::function<QCoro::Task<>()> onSaved, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , model_(new PackageListModel(context.scope, std::move(account), this))
    , saveLabel_(saveLabel.value_or(context.localization.tr(LocalizationKeys::connectionsPackagesSave)))
    , onSaved_(std::move(onSaved))
{
    setObjectName(QStringLiteral("google-package-card"));
    const Localization& localization = context.localization;
    auto* content = new QWidget;
    QVBoxLayout* column = appColumn(content, 12);

    // A header click only flips the model's expanded flag; the visible fold follows later in
    // render.
    auto* header = new FoldHeader([this] { toggle(); });
    header->setObjectName(QStringLiteral("package-card-header"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(new AppIconView(AppIconRole::apps, 20), 0, Qt::AlignTop);
    QVBoxLayout* titles = appColumn(nullptr, 2);
    titles->addWidget(styledLabel(localization.tr(LocalizationKeys::connectionsPackagesTitle),
                                  AppTextRole{.style = &AppTypography::bodyStrong}));
    // The empty holders get their column layout now, so render can clear them and fill them again.
    captionHolder_ = new QWidget;
    (void)appColumn(captionHolder_);
    titles->addWidget(captionHolder_);
    headerRow->addLayout(titles, 1);
    column->addWidget(header);

    editor_ = new QWidget;
    editor_->setObjectName(QStringLiteral("package-card-editor"));
    QVBoxLayout* editorColumn = appColumn(editor_, 12);
    QLabel* hint = styledLabel(localization.tr(LocalizationKeys::connectionsPackagesHint),
                               AppTextRole{.style = &AppTypography::caption});
    hint->setWordWrap(true);
    editorColumn->addWidget(hint);
    auto* findRow = new QHBoxLayout;
    findRow->setSpacing(8);
    // discover runs as a coroutine tied to the card through spawn. render disables the button
    // while discovery runs, so it cannot start twice.
    find_ = appButton(localization.tr(LocalizationKeys::connectionsPackagesFind), AppButtonVariant::outline,
                      [this] { spawn(this, discover(), "finding package names"); });
    find_->setObjectName(QStringLiteral("package-card-find"));
    find_->setIcon(AppIcon::icon(AppIconRole::search));
    findRow->addWidget(find_);
    readyHolder_ = new QWidget;
    (void)appColumn(readyHolder_);
    findRow->addWidget(readyHolder_);
    findRow->addStretch(1);
    editorColumn->addLayout(findRow);

    inputRow_ = new QWidget;
    // A plain QBoxLayout, rather than a fixed horizontal or vertical one, so that arrangeInputRow
    // can switch its direction.
    new QBoxLayout(QBoxLayout::LeftToRight, inputRow_);
    inputRow_->layout()->setContentsMargins(0, 0, 0, 0);
    inputRow_->layout()->setSpacing(8);
    input_ = new QLineEdit;
    input_->setObjectName(QStringLiteral("package-card-input"));
    input_->setPlaceholderText(localization.tr(LocalizationKeys::connectionsPackagesInputPlaceholder));
    // Return in the field and the add button take the same path.
    connect(input_, &QLineEdit::returnPressed, this, [this] { addTyped(); });
    add_ = appButton(localization.tr(LocalizationKeys::connectionsPackagesAdd), AppButtonVariant::outline,
                     [this] { addTyped(); });
    add_->setObjectName(QStringLiteral("package-card-add"));
    editorColumn->addWidget(inputRow_);
    // Runs before the card has any width. A width of 0 counts as wide, so the row starts side by
    // side.
    arrangeInputRow();

    listHolder_ = new QWidget;
    (void)appColumn(listHolder_, 8);
    editorColumn->addWidget(listHolder_);
    save_ = appButton(saveLabel_, AppButtonVariant::primary, [this] { spawn(this, save(), "saving package names"); });
    save_->setObjectName(QStringLiteral("package-card-save"));
    editorColumn->addWidget(save_, 0, Qt::AlignRight);
    column->addWidget(editor_);
    // The editor starts folded, at height 0 and hidden, which matches shownExpanded_ being false.
    editor_->setMaximumHeight(0);
    editor_->hide();

    // The animation drives maximumHeight, which caps the editor while the layout gives it its
    // size.
    fold_ = new QPropertyAnimation(editor_, "maximumHeight", this);
    fold_->setEasingCurve(QEasingCurve::OutCubic);
    // When an opening ends, the cap is lifted so the editor can grow past the height measured at
    // the start. When a closing ends, the editor is hidden.
    connect(fold_, &QPropertyAnimation::finished, this, [this] {
        if (shownExpanded_) {
            editor_->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            editor_->hide();
        }
    });

    auto* surface = new AppSurface(content);
    QVBoxLayout* outer = appColumn(this);
    outer->addWidget(surface);
    // render runs once now and again on each model change; this is how the widgets follow the
    // model.
    connect(model_, &Observable::changed, this, [this] { render(); });
    render();
}

GooglePackageManagerCard::~GooglePackageManagerCard() = default;

void GooglePackageManagerCard::setAccount(AppConnection account)
{
    // Typed text survives when the same account is set again, and is cleared for a different
    // account.
    if (account.id != model_->account().id) {
        input_->clear();
    }
    model_->setAccount(std::move(account));
}

void GooglePackageManagerCard::toggle()
{
    model_->setExpanded(!model_->expanded());
}

void GooglePackageManagerCard::addTyped()
{
    // The model judges the typed text. The card only shows the message it returns and, when told
    // to, empties the field and gives it back the focus for the next name.
    const PackageListModel::AddOutcome outcome = model_->add(input_->text().toStdString());
    if (outcome.message) {
        showMessage(*outcome.message);
    }
    if (outcome.clearInput) {
        input_->clear();
        input_->setFocus();
    }
}

QCoro::Task<> GooglePackageManagerCard::discover()
{
    // The card may be destroyed while discovery is awaited; the guard keeps the message from going
    // to a card that is gone.
    const QPointer<GooglePackageManagerCard> self(this);
    const std::optional<PackageMessage> message = co_await model_->discover();
    if (self && message) {
        showMessage(*message);
    }
}

QCoro::Task<> GooglePackageManagerCard::save()
{
    const QPointer<GooglePackageManagerCard> self(this);
    // onSaved_ is copied rather than moved, so every later save still has the callback.
    std::function<QCoro::Task<>()> onSaved = onSaved_;
    const std::vector<PackageMessage> messages = co_await model_->save(std::move(onSaved));
    // Nothing on the card is touched if it was destroyed during the save.
    if (!self) {
        co_return;
    }
    // Every returned message is shown in order, whether info or error.
    for (const PackageMessage& message : messages) {
        showMessage(message);
    }
}

void GooglePackageManagerCard::showMessage(const PackageMessage& message)
{
    const QString text = context_.localization.trText(message.text);
    if (message.error) {
        context_.notifications.showError(this, text);
    } else {
        context_.notifications.showInfo(this, text);
    }
}

void GooglePackageManagerCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeInputRow();
}

void GooglePackageManagerCard::arrangeInputRow()
{
    // A width of 0 means the card has not been laid out yet and counts as wide. For example, a
    // width of 400 puts the button below the input, and 600 puts it beside.
    const bool below = width() > 0 && width() < kRowBreakpoint;
    auto* row = static_cast<QBoxLayout*>(inputRow_->layout());
    // Leaves early when the side has not changed, except on the first call, when the row is still
    // empty.
    if (row->count() > 0 && below == below_) {
        return;
    }
    below_ = below;
    // Both widgets are taken out and added again so the new direction and stretch take effect.
    // Beside the button the input stretches; beneath it the button aligns right.
    row->removeWidget(input_);
    row->removeWidget(add_);
    row->setDirection(below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    row->addWidget(input_, below ? 0 : 1);
    row->addWidget(add_, 0, below ? Qt::AlignRight : Qt::Alignment());
}

void GooglePackageManagerCard::render()
{
    const Localization& localization = context_.localization;
    const PackageListModel& model = *model_;
    const QString summary = localization.trText(model.summary());

    // Each holder is emptied and filled again on every render, so no widget in them keeps state
    // between changes.
    clearLayout(captionHolder_->layout(), LayoutClearing::later);
    auto* captionRow = new QWidget;
    auto* captionLayout = new QHBoxLayout(captionRow);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    captionLayout->setSpacing(8);
    // A sentence, so it wraps rather than losing its end in a narrow window.
    QLabel* caption = styledLabel(localization.trText(model.caption()), AppTextRole{.style = &AppTypography::caption});
    caption->setObjectName(QStringLiteral("package-caption"));
    caption->setWordWrap(true);
    captionLayout->addWidget(caption, 1);
    // Closed over a read list the line itself says how many names there are.
    if (model.expanded() || model.loading()) {
        captionLayout->addWidget(new AppStatusBadge(summary, AppIconRole::apps, AppStatusTone::neutral));
    }
    captionLayout->addWidget(
        new AppIconView(model.expanded() ? AppIconRole::chevronDown : AppIconRole::chevronRight, 16));
    captionHolder_->layout()->addWidget(captionRow);

    // locked covers both loading and saving. The remove and save buttons below follow saving
    // alone.
    const bool locked = model.loading() || model.saving();
    find_->setEnabled(!locked && !model.discovering());
    find_->setText(localization.tr(model.discovering() ? LocalizationKeys::connectionsPackagesFinding
                                                       : LocalizationKeys::connectionsPackagesFind));
    clearLayout(readyHolder_->layout(), LayoutClearing::later);
    // The ready badge shows the name count, for example 3 for three names, and is left out when
    // the list is empty.
    if (!model.packages().empty()) {
        readyHolder_->layout()->addWidget(
            new AppStatusBadge(localization.tr(LocalizationKeys::connectionsPackagesReady,
                                               {{QStringLiteral("count"), QString::number(model.packages().size())}}),
                               AppIconRole::check, AppStatusTone::info));
    }
    input_->setEnabled(!locked);
    add_->setEnabled(!locked);

    clearLayout(listHolder_->layout(), LayoutClearing::later);
    // The list area shows exactly one state, in this order: loading, then load failure, then
    // empty, then the names.
    if (model.loading()) {
        listHolder_->layout()->addWidget(styledLabel(localization.tr(LocalizationKeys::connectionsPackagesLoading),
                                                     AppTextRole{.style = &AppTypography::caption}));
    } else if (model.loadFailure()) {
        // Retry runs the model's load as a coroutine tied to the card.
        QPushButton* retry = appButton(localization.tr(LocalizationKeys::commonRetry), AppButtonVariant::outline,
                                       [this] { spawn(this, model_->load(), "loading package names"); });
        retry->setObjectName(QStringLiteral("package-card-retry"));
        auto* banner = new AppInlineBanner(
            localization.tr(LocalizationKeys::connectionsPackagesLoadFailed,
                            {{QStringLiteral("error"), QString::fromStdString(*model.loadFailure())}}),
            QString(), AppStatusTone::destructive, retry);
        listHolder_->layout()->addWidget(banner);
    } else if (model.packages().empty()) {
        auto* empty = new QWidget;
        auto* emptyRow = new QHBoxLayout(empty);
        emptyRow->setContentsMargins(0, 0, 0, 0);
        emptyRow->addWidget(new AppIconView(AppIconRole::info, 16, tokenColor(&AppColorTokens::mutedForeground)));
        emptyRow->addWidget(styledLabel(localization.tr(LocalizationKeys::connectionsPackagesEmpty),
                                        AppTextRole{.style = &AppTypography::caption}),
                            1);
        listHolder_->layout()->addWidget(empty);
    } else {
        auto* rows = new QWidget;
        QVBoxLayout* rowsColumn = appColumn(rows, 0);
        bool first = true;
        for (const std::string& name : model.packages()) {
            // A 1 px divider goes between names but not before the first, so three names get two
            // dividers.
            if (!first) {
                auto* divider = new QFrame;
                divider->setFrameShape(QFrame::HLine);
                divider->setFrameShadow(QFrame::Plain);
                divider->setFixedHeight(1);
                divider->setForegroundRole(QPalette::Mid);
                rowsColumn->addWidget(divider);
            }
            first = false;
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("package-row"));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(8, 4, 4, 4);
            rowLayout->setSpacing(8);
            // Invalid names are still listed, but with a warning icon, a tooltip and an
            // invalidName property set on the row.
            const bool valid = isValidPackageName(name);
            auto* icon = new AppIconView(valid ? AppIconRole::apps : AppIconRole::warning, 16);
            if (!valid) {
                icon->setToolTip(localization.tr(LocalizationKeys::connectionsPackagesInvalidMarker));
                row->setProperty("invalidName", true);
            }
            rowLayout->addWidget(icon);
            rowLayout->addWidget(new AppElidedLabel(QString::fromStdString(name), AppTextRole{}), 1);
            // name is copied into the lambda, so each button keeps its own name after this loop
            // ends.
            auto* remove
                = new AppIconButton(AppIconRole::close, localization.tr(LocalizationKeys::connectionsPackagesRemove),
                                    [this, name] { model_->remove(name); });
            remove->setEnabled(!model.saving());
            rowLayout->addWidget(remove);
            rowsColumn->addWidget(row);
        }
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("package-list"));
        scroll->setWidgetResizable(true);
        scroll->setWidget(rows);
        scroll->setMaximumHeight(kListMaxHeight);
        // The minimum height fits the rows plus 2 px, up to the cap: rows of 100 px give 102, and
        // rows of 300 px give 168.
        scroll->setMinimumHeight(std::min(kListMaxHeight, rows->sizeHint().height() + 2));
        // With more than 4 names the scrollbar always shows; with 4 or fewer it shows only when
        // needed.
        scroll->setVerticalScrollBarPolicy(model.packages().size() > kNamesWithoutScrollbar ? Qt::ScrollBarAlwaysOn
                                                                                            : Qt::ScrollBarAsNeeded);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        listHolder_->layout()->addWidget(scroll);
    }
    // The save button appears only while there are unsaved changes, and stays disabled during a
    // save.
    save_->setVisible(model.hasUnsavedChanges());
    save_->setEnabled(!model.saving());
    save_->setText(saveLabel_);
    save_->setIcon(AppIcon::icon(model.saving() ? AppIconRole::running : AppIconRole::check));

    // The fold moves only when the model's expanded flag differs from what is on screen, so other
    // renders leave it alone.
    if (model.expanded() != shownExpanded_) {
        shownExpanded_ = model.expanded();
        // Any running fold is stopped first. A closing then starts from the editor's current
        // height, while an opening always starts from 0.
        fold_->stop();
        // With reduced motion the editor jumps straight to its end state, without animation.
        if (AccessibilitySettings::reduceMotion()) {
            editor_->setMaximumHeight(shownExpanded_ ? QWIDGETSIZE_MAX : 0);
            editor_->setVisible(shownExpanded_);
            return;
        }
        editor_->show();
        // The opening target is the editor's size hint, taken after show(). The finished handler
        // then lifts the cap.
        const int full = editor_->sizeHint().height();
        fold_->setDuration(kFoldMilliseconds);
        fold_->setStartValue(shownExpanded_ ? 0 : editor_->height());
        fold_->setEndValue(shownExpanded_ ? full : 0);
        fold_->start();
    }
}

}  // namespace ferrolin
