/*
 * Builds the help page and the dialog that shows one topic. HelpScreen asks its HelpScreenModel
 * for the topic groups that match the search field, rebuilds the topic list on each text change,
 * and opens a clicked topic as a HelpTopicDialog inside an AppModalBarrier placed on the window's
 * overlay host. The dialog turns each content line into a widget through helpLineWidget, which
 * picks the widget from the kind classifyHelpLine reports. A language change rebuilds the model
 * and the whole page, then restores the search text and any open topic. Links and the mail button
 * go through launchUrl, which opens a URL only when the opener reports it can.
 */
#include "ui/help/help_screen.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "foundation/bidi_text.h"
#include "foundation/text.h"
#include "logic/help/help_text_grammar.h"
#include "logic/search_no_match.h"
#include "models/text_limits.h"
#include "services/platform/clipboard.h"
#include "services/platform/url_opener.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/design_system/app_theme.h"
#include "ui/notification_service.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Caps on the topic body box in pixels; place() takes the smaller of each cap and the window share
// below.
constexpr int kDialogMaxWidth = 820;
constexpr int kDialogMaxHeight = 680;
// Shares of the window given to the body box: in a 1000×800 window the body is min(940, 820) = 820
// wide and min(592, 680) = 592 high.
constexpr double kDialogWidthShare = 0.94;
constexpr double kDialogHeightShare = 0.74;
constexpr int kDialogPadding = 24;
// Space kept free between the dialog and each window edge.
constexpr int kWindowRim = 8;
// Height and minimum width of a step's number badge; bullet markers sit in a column kBulletColumn
// pixels wide so their lines start at one indent.
constexpr int kStepBadge = 22;
constexpr int kBulletColumn = 24;

AppIconRole topicIcon(const std::string& id)
{
    // Built on the first call; an id that is not in the map gets the info icon.
    static const std::map<std::string, AppIconRole, std::less<>> icons{
        {"connect_stores", AppIconRole::link},       {"fetch_apps", AppIconRole::apps},
        {"ppp_pricing", AppIconRole::workflows},     {"custom_strategies", AppIconRole::strategies},
        {"price_preview", AppIconRole::preview},     {"export_data", AppIconRole::download},
        {"connection_issues", AppIconRole::warning}, {"api_errors", AppIconRole::error},
        {"missing_countries", AppIconRole::search},  {"faq", AppIconRole::help},
    };
    const auto found = icons.find(id);
    return found != icons.end() ? found->second : AppIconRole::info;
}

QLabel* plainLabel(const std::string& text, AppTextRole role)
{
    QLabel* label = styledLabel(qt(text), std::move(role));
    // Plain text, so markup-like characters in a topic show as written instead of being
    // interpreted; selectable, so a reader can copy part of a line.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A line of a topic's text. Right to left, each run written left to right (a file's extension, a
// UUID, a key's id, a product's name) keeps its order, and a line that starts with one still
// starts where the topic's lines start.
QLabel* lineLabel(const std::string& text, AppTextRole role, bool rightToLeft)
{
    if (!rightToLeft) {
        return plainLabel(text, std::move(role));
    }
    // The text is rewritten with its left-to-right runs isolated before the label gets it, then
    // the label is aligned to the layout's start so it lines up with the topic's other lines.
    QLabel* label = plainLabel(isolatedLeftToRightRuns(text), std::move(role));
    alignToLayoutStart(*label);
    return label;
}

// A bullet's marker; an arrow points into its line, whichever way the line reads.
std::string bulletMarker(const std::string& marker, bool rightToLeft)
{
    // Only the right-pointing arrow is swapped for a left-pointing one in right-to-left text;
    // numbers, dots and other markers come back as given.
    return rightToLeft && marker == "\u2192" ? std::string("\u2190") : marker;
}

// A thin rule across the line list.
class HelpDivider : public QWidget {
public:
    // The rule is drawn across the middle of this fixed 13-pixel height, which leaves space above
    // and below it.
    HelpDivider() { setFixedHeight(13); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(AppTheme::instance().appColors().border, 1));
        painter.drawLine(0, height() / 2, width(), height() / 2);
    }
};

// The round number badge of a step.
class StepBadge : public QWidget {
public:
    explicit StepBadge(QString number)
        : number_(std::move(number))
    {
        // At least kStepBadge square; a longer number widens it to the text width plus 10, so a
        // number 40 pixels wide gives a 50×22 badge.
        setFixedSize(std::max(kStepBadge, fontMetrics().horizontalAdvance(number_) + 10), kStepBadge);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColorTokens& colors = AppTheme::instance().appColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        // A corner radius of half the height rounds the ends fully: a 22×22 badge is a circle, a
        // wider one a pill.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        QFont font = painter.font();
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(colors.primaryForeground);
        painter.drawText(rect(), Qt::AlignCenter, number_);
    }

private:
    QString number_;
};

QWidget* markedRow(QWidget* marker, QLabel* text)
{
    auto* row = new QWidget;
    QHBoxLayout* layout = appRow(row, 8);
    layout->setContentsMargins(0, 2, 0, 2);
    // The marker is pinned to the top so a wrapped line keeps its badge or bullet beside its first
    // row; the text takes the remaining width.
    layout->addWidget(marker, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

}  // namespace

QWidget* helpLineWidget(const std::string& raw, std::function<void(const std::string&)> openLink, bool rightToLeft)
{
    // Each case returns a new widget without a parent for the caller to place; a paragraph leaves
    // the switch and gets the plain body label at the end.
    const HelpLine line = classifyHelpLine(raw);
    const AppTextRole base{&AppTypography::body};
    switch (line.kind) {
    case HelpLineKind::blank: {
        // A blank line becomes an 8-pixel gap instead of an empty label.
        auto* gap = new QWidget;
        gap->setFixedHeight(8);
        return gap;
    }
    case HelpLineKind::separator:
        return new HelpDivider;
    case HelpLineKind::link: {
        QPushButton* button = appButton(qt(line.text), AppButtonVariant::ghost,
                                        [openLink = std::move(openLink), url = line.text] { openLink(url); });
        button->setObjectName(QStringLiteral("help-link"));
        button->setIcon(AppIcon::icon(AppIconRole::link, AppTheme::instance().appColors().primary));
        QFont font = button->font();
        font.setUnderline(true);
        button->setFont(font);
        // The object-name selector keeps the style on this button alone and lays the link out
        // flush left in the primary colour, like inline text.
        button->setStyleSheet(QStringLiteral("QPushButton#help-link { color: %1; text-align: left; padding-left: 0; }")
                                  .arg(AppTheme::instance().appColors().primary.name()));
        button->setCursor(Qt::PointingHandCursor);
        return button;
    }
    case HelpLineKind::question:
        return lineLabel(line.text, AppTextRole{&AppTypography::bodyStrong, tokenColor(&AppColorTokens::primary)},
                         rightToLeft);
    case HelpLineKind::answer: {
        // An answer is boxed in a surface and indented 12 pixels so that it reads as belonging to
        // the question above it.
        auto* box
            = new AppSurface(lineLabel(line.text, base, rightToLeft), AppSurfaceOptions{.padding = {12, 8, 12, 8}});
        auto* indent = new QWidget;
        auto* layout = new QHBoxLayout(indent);
        layout->setContentsMargins(12, 2, 0, 2);
        layout->addWidget(box);
        return indent;
    }
    case HelpLineKind::heading: {
        QLabel* heading = lineLabel(line.text, AppTextRole{&AppTypography::bodyStrong}, rightToLeft);
        // The extra top margin sets a heading apart from the lines above it.
        heading->setContentsMargins(0, 6, 0, 2);
        return heading;
    }
    case HelpLineKind::step:
        return markedRow(new StepBadge(qt(line.marker)), lineLabel(line.text, base, rightToLeft));
    case HelpLineKind::bullet: {
        QLabel* marker = plainLabel(bulletMarker(line.marker, rightToLeft), base);
        // A fixed-width, non-wrapping marker column puts the text of every bullet at the same
        // indent, whatever its marker.
        marker->setFixedWidth(kBulletColumn);
        marker->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        marker->setWordWrap(false);
        return markedRow(marker, lineLabel(line.text, base, rightToLeft));
    }
    case HelpLineKind::paragraph:
        break;
    }
    return lineLabel(line.text, base, rightToLeft);
}

HelpTopicDialog::HelpTopicDialog(const HelpTopic& topic, const ScreenContext& context,
                                 std::function<void(const std::string&)> openLink, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , topic_(topic)
    , lines_(new AppScrollArea)
{
    const Localization& texts = context.localization;
    setObjectName(QStringLiteral("help-topic-dialog"));
    setAccessibleName(qt(topic.title));
    QVBoxLayout* column = appColumn(this, 12);
    column->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, kDialogPadding);

    auto* titleRow = new QWidget;
    QHBoxLayout* titleLayout = appRow(titleRow, 10);
    titleLayout->addWidget(new AppIconView(AppIconRole::help, 22, tokenColor(&AppColorTokens::primary)));
    QLabel* title = plainLabel(topic.title, AppTextRole{&AppTypography::sectionTitle});
    title->setObjectName(QStringLiteral("help-topic-title"));
    titleLayout->addWidget(title, 1);
    column->addWidget(titleRow);

    auto* strip = new QWidget;
    QHBoxLayout* stripLayout = appRow(strip, 8);
    stripLayout->addWidget(new AppIconView(AppIconRole::info, 16, tokenColor(&AppColorTokens::mutedForeground)), 0,
                           Qt::AlignTop);
    // A topic shown in English says so where the guide would otherwise describe itself.
    const LocalizationKeys stripKey
        = topic.translated ? LocalizationKeys::helpHelpContentDescription : LocalizationKeys::helpEnglishOnly;
    QLabel* stripText = plainLabel(texts.tr(stripKey).toStdString(),
                                   AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    stripText->setObjectName(QStringLiteral("help-topic-strip"));
    stripLayout->addWidget(stripText, 1);
    column->addWidget(strip);

    auto* content = new QWidget;
    QVBoxLayout* contentColumn = appColumn(content, 2);
    contentColumn->setContentsMargins(16, 12, 16, 12);
    // English standing in for a right-to-left language still reads from the left.
    const bool rightToLeft = topic.translated && QGuiApplication::isRightToLeft();
    // Every content line, blank ones included, becomes its own widget in order; the stretch after
    // them keeps a short topic at the top of the box.
    for (const std::string& line : split(topic.content, "\n")) {
        contentColumn->addWidget(helpLineWidget(line, openLink, rightToLeft));
    }
    contentColumn->addStretch(1);
    // As wide as the box, whatever the longest word: a line that cannot wrap is cut on its own
    // rather than pushing every line past the box's edge.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // An untranslated topic is forced left to right, so its English lines still start at the left
    // in a right-to-left application.
    if (!topic.translated) {
        content->setLayoutDirection(Qt::LeftToRight);
    }
    lines_->setWidget(content);
    // Resizable with no horizontal scroll bar: together with the Ignored width policy, the content
    // matches the viewport's width and scrolls only vertically.
    lines_->setWidgetResizable(true);
    lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines_->setObjectName(QStringLiteral("help-topic-lines"));
    auto* bordered = new AppSurface(lines_, AppSurfaceOptions{.padding = {1, 1, 1, 1}});
    // Stretch 1 gives the lines box whatever height place() leaves after the title, strip and
    // buttons.
    column->addWidget(bordered, 1);

    auto* actions = new QWidget;
    QHBoxLayout* actionsLayout = appRow(actions, 8);
    actionsLayout->setContentsMargins(0, 4, 0, 0);
    actionsLayout->addStretch(1);
    copy_ = appButton(texts.tr(LocalizationKeys::copy), AppButtonVariant::outline,
                      [this] { spawn(this, copyTopic(), "HelpTopicDialog"); });
    copy_->setObjectName(QStringLiteral("help-topic-copy"));
    copy_->setIcon(AppIcon::icon(AppIconRole::copy));
    close_ = appButton(texts.tr(LocalizationKeys::commonClose), AppButtonVariant::outline,
                       [this] { emit closeRequested(); });
    close_->setObjectName(QStringLiteral("help-topic-close"));
    actionsLayout->addWidget(copy_);
    actionsLayout->addWidget(close_);
    column->addWidget(actions);
}

void HelpTopicDialog::place(QSize window)
{
    // Worked through for a 1000×800 window: body 820×592, width min(820 + 48, 1000 − 16) = 868,
    // and with 150 pixels of chrome the height is min(592 + 150, 784) = 742, placed at (66, 29).
    const int bodyWidth = std::min(static_cast<int>(kDialogWidthShare * window.width()), kDialogMaxWidth);
    const int bodyHeight = std::min(static_cast<int>(kDialogHeightShare * window.height()), kDialogMaxHeight);
    // The body box is the measure; the dialog's own padding goes around it, and a narrow window
    // keeps a rim of the page in sight on every side.
    const int width = std::min(bodyWidth + 2 * kDialogPadding, window.width() - 2 * kWindowRim);
    // Chrome is everything except the scrolling lines: the dialog's preferred height minus that of
    // the lines area, clamped at zero so it cannot shrink the body.
    const int chrome = sizeHint().height() - lines_->sizeHint().height();
    const int height = std::min(bodyHeight + std::max(chrome, 0), window.height() - 2 * kWindowRim);
    // Centred in the window; in a window 300 wide the width is min(330, 284) = 284, so the dialog
    // starts at x = 8, leaving the rim.
    setGeometry((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

void HelpTopicDialog::paintEvent(QPaintEvent*)
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.surfaceElevated);
    // The rectangle is inset by half a pixel so that the 1-pixel antialiased border is drawn whole
    // instead of half clipped at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

QCoro::Task<> HelpTopicDialog::copyTopic()
{
    // The QPointer turns null if the dialog is deleted while the clipboard write is awaited, and
    // the context reference is taken before the await so that nothing after it reaches through
    // this.
    const QPointer<HelpTopicDialog> self(this);
    const ScreenContext& context = context_;
    // Copies the text HelpScreenModel::copyText builds from the topic, not the text shown in the
    // widgets.
    co_await context.scope.clipboardProvider().writeText(HelpScreenModel::copyText(topic_));
    if (self) {
        // The success toast is given the dialog, so it is shown only while the dialog still
        // exists.
        context.notifications.showSuccess(self, context.localization.tr(LocalizationKeys::helpHelpContentCopied));
    }
}

HelpScreen::HelpScreen(const ScreenContext& context, SupportContact contact, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , contact_(std::move(contact))
    , model_(context.scope.assets(), context.localization.messageTranslator(),
             context.localization.locale().toStdString())
{
    setObjectName(QStringLiteral("help-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildPage adds the page to layout(), so the layout must exist before it runs.
    buildPage();
}

// The topics' titles and every text of the page are set when built: a language switch builds
// them again, keeps the search and shows an open topic again in the new language.
void HelpScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // page_ stays null until buildPage has run, so a language change that arrives before the page
    // exists is ignored.
    if (event->type() != QEvent::LanguageChange || page_ == nullptr) {
        return;
    }
    // The search text and the open topic's id are read before closeTopic and the rebuild delete
    // the widgets that hold them.
    const QString query = search_->text();
    const std::optional<std::string> openId = dialog_ ? std::optional(dialog_->topicId()) : std::nullopt;
    closeTopic();
    // A fresh model picks up the topics and translator of the new locale.
    model_ = HelpScreenModel(context_.scope.assets(), context_.localization.messageTranslator(),
                             context_.localization.locale().toStdString());
    // Later, not now: the event goes on to the old page's children once this returns.
    page_->hide();
    page_->deleteLater();
    buildPage();
    // When the query is not empty, setting it emits textChanged, which reruns showTopics against
    // the new model.
    search_->setText(query);
    // Reopens the topic with the same id if the new model still has it; with no topic open, openId
    // is empty and matches nothing.
    for (const HelpTopic& topic : model_.topics()) {
        if (topic.id == openId) {
            openTopic(topic);
        }
    }
}

void HelpScreen::buildPage()
{
    const Localization& texts = context_.localization;
    // mail_ and englishOnly_ are reset because the widgets they pointed to go away with the old
    // page; each is set again only when its widget is made.
    mail_ = nullptr;

    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 16);

    // The page header names the guide; the search asks what the user needs, once.
    search_ = new QLineEdit;
    limitTextLength(*search_, kMaxSearchLength, texts.tr(LocalizationKeys::commonTextShortened));
    search_->setObjectName(QStringLiteral("help-search"));
    search_->setPlaceholderText(texts.tr(LocalizationKeys::helpHowCanWeHelp));
    search_->setAccessibleName(texts.tr(LocalizationKeys::helpHowCanWeHelp));
    search_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    // Every change to the text, including setText and clear, rebuilds the topic list.
    connect(search_, &QLineEdit::textChanged, this, [this] { showTopics(); });
    column->addWidget(search_);

    englishOnly_ = nullptr;
    if (!model_.translated()) {
        englishOnly_ = new AppInlineBanner(texts.tr(LocalizationKeys::helpEnglishOnly), QString(), AppStatusTone::info);
        englishOnly_->setObjectName(QStringLiteral("help-english-only"));
        column->addWidget(englishOnly_);
    }

    topicsHolder_ = new QWidget;
    topicsColumn_ = appColumn(topicsHolder_, 16);
    column->addWidget(topicsHolder_);

    auto* contactBox = new QWidget;
    QVBoxLayout* contactColumn = appColumn(contactBox, 8);
    auto* contactTitle = new QWidget;
    QHBoxLayout* contactTitleLayout = appRow(contactTitle, 10);
    // mailable decides the card's icon, its text and whether mail_ is created at all.
    const bool mailable = !isBlank(contact_.email);
    contactTitleLayout->addWidget(
        new AppIconView(mailable ? AppIconRole::mail : AppIconRole::help, 22, tokenColor(&AppColorTokens::primary)));
    contactTitleLayout->addWidget(
        plainLabel(texts.tr(LocalizationKeys::helpNeedMoreHelp).toStdString(), AppTextRole{&AppTypography::cardTitle}),
        1);
    contactColumn->addWidget(contactTitle);
    // Without an address the card says whom to ask instead of promising a mail nobody receives.
    QLabel* contactText = plainLabel(texts.trText(HelpScreenModel::contactText(mailable)).toStdString(),
                                     AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)});
    contactText->setObjectName(QStringLiteral("help-contact-text"));
    contactColumn->addWidget(contactText);
    if (mailable) {
        mail_ = appButton(texts.tr(LocalizationKeys::commonSendEmail), AppButtonVariant::primary,
                          [this] { spawn(this, launchUrl("mailto:" + trim(contact_.email)), "HelpScreen"); });
        mail_->setObjectName(QStringLiteral("help-send-email"));
        mail_->setIcon(AppIcon::icon(AppIconRole::mail, AppTheme::instance().appColors().primaryForeground));
        contactColumn->addWidget(mail_);
    }
    auto* contactCard = new AppSurface(contactBox);
    contactCard->setObjectName(QStringLiteral("help-contact-card"));
    column->addWidget(contactCard);

    auto* header = new AppPageHeader({.title = texts.tr(LocalizationKeys::helpAndSupport),
                                      .description = texts.tr(LocalizationKeys::helpStructuredGuideDescription)},
                                     texts);
    // The body is handed to the scaffold, which scrolls it; showTopics runs last because it needs
    // search_ and topicsColumn_ to be set.
    page_ = new AppPageScaffold({.body = body, .header = header, .scrollable = true, .narrow = false});
    layout()->addWidget(page_);
    showTopics();
}

HelpScreen::~HelpScreen()
{
    // The dialog lives on the window's overlay layer, not under the page.
    delete barrier_.data();
}

void HelpScreen::showTopics()
{
    // shown_ keeps the groups the list is built from, so shownGroups() reports what is on screen.
    shown_ = model_.search(search_->text().toStdString());
    // takeAt(0) until it returns null empties the column, and each old row widget is deleted right
    // away.
    while (QLayoutItem* item = topicsColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    empty_ = nullptr;
    const Localization& texts = context_.localization;
    // The match count is the total of topics across all shown groups.
    std::size_t matches = 0;
    for (const HelpTopicGroup& group : shown_) {
        matches += group.topics.size();
    }
    // searchNoMatch decides from the query, the match count and the number of topics whether the
    // empty state shows, and gives the keys for its title and hint.
    if (const std::optional<SearchNoMatch> none
        = searchNoMatch(search_->text().toStdString(), matches, model_.topics().size(),
                        dottedKey(LocalizationKeys::helpNoResults), dottedKey(LocalizationKeys::helpNoResultsHint))) {
        // Later, not now: the button goes with the state it stands in once the search changes.
        QPushButton* clear
            = appButton(texts.tr(LocalizationKeys::commonClearSearch), AppButtonVariant::outline,
                        [this] { QMetaObject::invokeMethod(search_, &QLineEdit::clear, Qt::QueuedConnection); });
        clear->setObjectName(QStringLiteral("help-clear-search"));
        empty_ = new AppEmptyState(AppIconRole::search, texts.trText(none->title), texts.trText(none->hint), clear);
        empty_->setObjectName(QStringLiteral("help-no-match"));
        topicsColumn_->addWidget(empty_);
        // With no matches no groups are added; only the empty state stays in the column.
        return;
    }
    for (const HelpTopicGroup& group : shown_) {
        std::vector<QWidget*> rows;
        for (const HelpTopic& topic : group.topics) {
            // Titles and subtitles wrap: some languages say them at more length than a narrow
            // window's row holds.
            auto* title = new QLabel(qt(topic.title));
            title->setWordWrap(true);
            auto* subtitle = new QLabel(qt(topic.subtitle));
            subtitle->setWordWrap(true);
            auto* row = new SettingsItem(title, subtitle, new AppIconView(topicIcon(topic.id), 20), nullptr,
                                         [this, topic] { openTopic(topic); });
            row->setAccessibleName(qt(topic.title));
            // Object names come from the topic ids, for example "help-topic-faq".
            row->setObjectName(QStringLiteral("help-topic-") + qt(topic.id));
            rows.push_back(row);
        }
        topicsColumn_->addWidget(new SettingsSection(qt(group.name), rows));
    }
}

void HelpScreen::openTopic(const HelpTopic& topic)
{
    // Only one topic is open at a time: the previous barrier is closed before a new one is made.
    closeTopic();
    AppOverlayHost* host = AppOverlayHost::of(this);
    // When AppOverlayHost::of finds no host, the topic is not opened.
    if (host == nullptr) {
        return;
    }
    auto* barrier = new AppModalBarrier(context_.localization.tr(LocalizationKeys::commonClose));
    auto* dialog = new HelpTopicDialog(
        topic, context_, [this](const std::string& url) { spawn(this, launchUrl(url), "HelpScreen"); }, barrier);
    barrier->setPanel(dialog);
    connect(dialog, &HelpTopicDialog::closeRequested, this, &HelpScreen::closeTopic);
    connect(barrier, &AppModalBarrier::dismissed, this, &HelpScreen::closeTopic);
    // Each resize of the barrier places the dialog again, keeping it centred and inside the
    // window.
    connect(barrier, &AppModalBarrier::resized, dialog, [barrier, dialog] { dialog->place(barrier->size()); });
    barrier_ = barrier;
    dialog_ = dialog;
    host->add(barrier);
    // Placed after the host has taken the barrier, so the size it is placed against is the
    // barrier's size on the overlay.
    dialog->place(barrier->size());
    barrier->setFocus(Qt::OtherFocusReason);
}

void HelpScreen::closeTopic()
{
    // The barrier is hidden at once but deleted only later, since the event being handled may come
    // from inside it; clearing both pointers makes a second call do nothing.
    if (barrier_) {
        barrier_->hide();
        barrier_->deleteLater();
    }
    barrier_.clear();
    dialog_.clear();
}

QCoro::Task<> HelpScreen::launchUrl(std::string url)
{
    const QPointer<HelpScreen> self(this);
    UrlOpener& opener = context_.scope.urlOpenerProvider();
    // Asks the opener first; the URL is opened only when it can be and the screen still exists
    // after the wait.
    const bool openable = co_await opener.canOpen(url);
    if (self && openable) {
        co_await opener.open(url);
    }
}

}  // namespace ferrolin
