/*
 * Edits one custom strategy: a name field, a source selector, template download and import, a
 * clear-all button, a territory search and a table with one factor per visible territory. The
 * controller holds the name, source, factors and search. StrategyFactorModel keeps only the
 * visible territory codes and names and looks up each factor in the controller whenever a cell is
 * read; FactorDelegate sends every keystroke to the controller through setData. The screen calls
 * syncForm on each form change to bring the widgets back in line with the controller, and it
 * rebuilds the whole page on a language change. Save, download and import run as coroutines under
 * runScreenAction, and each checks through a QPointer that the screen still exists after its
 * await.
 */
#include "ui/strategies/strategy_editor_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/strategies/strategy_editor_rules.h"
#include "logic/strategy_template_service.h"
#include "models/iso_mappings.h"
#include "models/text_limits.h"
#include "services/support/task_helpers.h"
#include "state/strategies/strategy_editor_controller.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/flow_layout.h"
#include "ui/design_system/navigator.h"
#include "ui/notification_service.h"
#include "ui/screen_action.h"
#include "ui/widgets/length_limit_hint.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The mark before a territory's factor: the factor multiplies the base price.
constexpr QChar kFactorMark = u'x';

// Maps each refusal reason to its message. The return after the switch runs only for a value
// outside the listed enumerators, and it falls back to the empty-template message.
LocalizationKeys refusalKey(StrategyTemplateRefusal::Reason reason)
{
    switch (reason) {
    case StrategyTemplateRefusal::Reason::tooLarge:
        return LocalizationKeys::strategiesTemplateTooLarge;
    case StrategyTemplateRefusal::Reason::tooManyRows:
        return LocalizationKeys::strategiesTemplateTooManyRows;
    case StrategyTemplateRefusal::Reason::empty:
        return LocalizationKeys::strategiesTemplateEmpty;
    case StrategyTemplateRefusal::Reason::invalidRow:
        return LocalizationKeys::strategiesTemplateInvalidRow;
    case StrategyTemplateRefusal::Reason::missingColumns:
        return LocalizationKeys::strategiesTemplateMissingColumns;
    case StrategyTemplateRefusal::Reason::noValidRows:
        return LocalizationKeys::strategiesTemplateNoValidRows;
    case StrategyTemplateRefusal::Reason::tooManyColumns:
        return LocalizationKeys::strategiesTemplateTooManyColumns;
    case StrategyTemplateRefusal::Reason::nameTooLong:
        return LocalizationKeys::strategiesTemplateNameTooLong;
    }
    return LocalizationKeys::strategiesTemplateEmpty;
}

// An empty path gets the general saved-success text. Any other path is named in the message.
QString savedText(const Localization& localization, const std::string& path)
{
    if (path.empty()) {
        return localization.tr(LocalizationKeys::connectionsTemplateSavedSuccess);
    }
    return localization.tr(LocalizationKeys::strategiesTemplateSavedTo, {{QStringLiteral("path"), qt(path)}});
}

// The row number is passed for every reason, including reasons about the whole file; only the
// message decides whether it shows.
QString refusalText(const Localization& localization, const StrategyTemplateRefusal& refusal)
{
    return localization.tr(refusalKey(refusal.reason), {{QStringLiteral("row"), QString::number(refusal.row)}});
}

// Fills the message with the imported count, taken from importedFactors(), and the skipped count,
// taken from skippedRows.
QString importedText(const Localization& localization, const StrategyTemplateImportResult& result)
{
    return localization.tr(LocalizationKeys::strategiesImportedFactors,
                           {{QStringLiteral("imported"), QString::number(result.importedFactors())},
                            {QStringLiteral("skipped"), QString::number(result.skippedRows)}});
}

// The field's text when it opened, which Escape gives back.
constexpr const char* kHeldFactor = "heldFactor";

// The factor column's field: the text at the end, 1.0 in the locale's form as its placeholder,
// and every keystroke stored at once; a text that is no factor says why and leaves the factor
// from before the typing. Escape stores again what the field held when it opened, then closes it.
class FactorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // On Escape the field first gets back the text it held when it opened, and that text is
    // committed so the model stores the old factor again. The event then still goes to the base
    // filter, which closes the editor.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* field = qobject_cast<QLineEdit*>(object);
        if (field != nullptr && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            field->setText(field->property(kHeldFactor).toString());
            emit commitData(field);
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // The field is created without text. setEditorData fills it, and it records the held text on
    // that first call.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* field = new QLineEdit(parent);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setFont(AppTheme::instance().appNumeric().font);
        field->setPlaceholderText(qt(factorText(1.0, formatLocale())));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // createEditor is const, but commitData has to be emitted from a non-const delegate, and
        // the connection needs a receiver.
        auto* self = const_cast<FactorDelegate*>(this);
        // textEdited fires only for the user's typing. A setText from setEditorData therefore
        // never commits again, so there is no loop through the model.
        connect(field, &QLineEdit::textEdited, self, [self, field] { emit self->commitData(field); });
        return field;
    }
    // Runs when the field opens and again each time the model emits dataChanged for the cell,
    // which happens after every refused keystroke.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* field = qobject_cast<QLineEdit*>(editor);
        const QString stored = index.data(Qt::EditRole).toString();
        // The property is unset only on a fresh field, so the held text is the stored text at the
        // first call and later calls leave it unchanged.
        if (field != nullptr && !field->property(kHeldFactor).isValid()) {
            field->setProperty(kHeldFactor, stored);
        }
        // The typed text stays while it stores the same factor ("1." is 1.0) or may still become
        // one ("0." on the way to 0.5).
        if (field != nullptr && !factorTextMayGrow(field->text().toStdString())
            && factorOfField(field->text().toStdString()) != factorOfField(stored.toStdString())) {
            // Typed text that is complete and stands for another factor is replaced by the stored
            // text. For example, a refused "abc" typed over a stored 1.5 shows 1.5 again, while
            // "0." stays because it may still grow.
            field->setText(stored);
        }
    }
    // Passes the raw text on; the model and the controller do the parsing and decide whether to
    // refuse it.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* field = qobject_cast<QLineEdit*>(editor)) {
            model->setData(index, field->text(), Qt::EditRole);
        }
    }
    // When the field closes, the model asks the controller to settle whatever text was left in it,
    // before the base class deletes the editor.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // index.model() is const; the cast is needed to reach finishEdit, and it is only taken
        // when the model is a StrategyFactorModel.
        if (auto* model = qobject_cast<StrategyFactorModel*>(const_cast<QAbstractItemModel*>(index.model()))) {
            model->finishEdit(index);
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    // Draws the bare factor from EditRole, not DisplayRole, so the mark can be painted apart from
    // it in its own muted, smaller font.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shown = option;
        initStyleOption(&shown, index);
        QStyle* style = shown.widget != nullptr ? shown.widget->style() : QApplication::style();
        const QColor muted = AppTheme::instance().appColors().mutedForeground;
        const QString factor = index.data(Qt::EditRole).toString();
        // EditRole is empty exactly when the territory has no factor.
        if (factor.isEmpty()) {
            // An empty field shows its placeholder.
            shown.text = qt(factorText(1.0, formatLocale()));
            shown.palette.setColor(QPalette::Text, muted);
            style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, shown.widget);
            return;
        }
        // The factor, and before it the muted mark that says the territory has one.
        shown.text = factor;
        style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, shown.widget);
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, shown.widget);
        const int factorWidth = shown.fontMetrics.horizontalAdvance(factor);
        QFont markFont = shown.font;
        // The mark is one pixel smaller than the cell's font, never below 1 px.
        markFont.setPixelSize(std::max(1, QFontInfo(shown.font).pixelSize() - 1));
        painter->save();
        painter->setFont(markFont);
        painter->setPen(muted);
        // The text is right-aligned, so the factor takes the last factorWidth pixels of textRect.
        // The mark's rect stops 6 px before that point. For example, with textRect 100 wide and a
        // factor 30 wide, the rect is 64 wide and the mark ends 36 px from the right edge.
        const QRect markRect(textRect.left(), textRect.top(), textRect.width() - factorWidth - 6, textRect.height());
        painter->drawText(markRect, static_cast<int>(Qt::AlignRight | Qt::AlignVCenter), QString(kFactorMark));
        painter->restore();
    }
};

}  // namespace

// Both the form and the controller can change the visible territories or the factors. Either
// signal refreshes the rows, and the first refresh fills them before any view attaches.
StrategyFactorModel::StrategyFactorModel(StrategyEditorController& controller, QObject* parent)
    : QAbstractTableModel(parent)
    , controller_(controller)
{
    connect(&controller_.form(), &Observable::changed, this, [this] { refresh(); });
    connect(&controller_, &Observable::changed, this, [this] { refresh(); });
    refresh();
}

// A flat table: only the invisible root has rows.
int StrategyFactorModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(codes_.size());
}

int StrategyFactorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

// Only the code and the name are cached per row. The factor is looked up in the controller on each
// call, so a factor change needs only a dataChanged and no new rows.
QVariant StrategyFactorModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    // codes_ and names_ are filled together in refresh, so the same row indexes both.
    const std::string& code = codes_[row];
    const auto factor = controller_.factors().find(code);
    const bool hasFactor = factor != controller_.factors().end();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case territoryColumn:
            // Two spaces separate the flag from the territory name.
            return qt(territoryFlag(code)) + QStringLiteral("  ") + names_[row];
        case codeColumn:
            // Shows the alpha-2 code when a mapping exists, else the stored code as is.
            return qt(iso2ForIso3(code).value_or(code));
        default:
            // The display text puts the mark and a space before the locale-formatted factor. A
            // territory without a factor shows an empty cell.
            return hasFactor
                ? QString(kFactorMark) + QStringLiteral(" ") + qt(factorText(factor->second, formatLocale()))
                : QString();
        }
    case Qt::EditRole:
        if (index.column() == factorColumn) {
            // The edit text is the bare formatted factor, with no mark. The delegate's field and
            // its comparisons read this form.
            return hasFactor ? qt(factorText(factor->second, formatLocale())) : QString();
        }
        // The territory and code columns edit as they display.
        return data(index, Qt::DisplayRole);
    case Qt::ToolTipRole:
        return names_[row];
    case Qt::TextAlignmentRole:
        return index.column() == factorColumn ? (Qt::AlignRight | Qt::AlignVCenter).toInt()
                                              : (Qt::AlignLeft | Qt::AlignVCenter).toInt();
    case Qt::ForegroundRole:
        if (index.column() == codeColumn) {
            return AppTheme::instance().appColors().mutedForeground;
        }
        return {};
    case Qt::FontRole:
        // Codes and factors in the one figure style the app gives numbers.
        if (index.column() != territoryColumn) {
            return AppTheme::instance().appNumeric().font;
        }
        return {};
    case Qt::BackgroundRole:
        // Every cell of a row that has a factor gets the info tint, not just the factor cell.
        if (hasFactor) {
            return AppTheme::instance().appColors().infoSurface;
        }
        return {};
    default:
        return {};
    }
}

// The bounds check also covers the time before setHeadings, when headings_ is empty.
QVariant StrategyFactorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= headings_.size()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return headings_[section];
    case Qt::TextAlignmentRole:
        return section == factorColumn ? (Qt::AlignRight | Qt::AlignVCenter).toInt()
                                       : (Qt::AlignLeft | Qt::AlignVCenter).toInt();
    default:
        return {};
    }
}

void StrategyFactorModel::setHeadings(QStringList headings)
{
    headings_ = std::move(headings);
    // Headers are signalled for every column, whatever number of headings was given.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
}

Qt::ItemFlags StrategyFactorModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the factor column can be edited.
    if (index.isValid() && index.column() == factorColumn) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool StrategyFactorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != factorColumn) {
        return false;
    }
    // A copy, not a reference: setFactorText can make the controller signal a change, and refresh
    // may then replace codes_ while this call is still running.
    const std::string code = codes_[static_cast<std::size_t>(index.row())];
    // The controller returns a reason only when it refuses the text; an accepted text returns
    // nothing.
    if (const std::optional<UserText> refused = controller_.setFactorText(code, value.toString().toStdString())) {
        // The open field reads the stored factor again.
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        emit factorRefused(*refused);
    }
    // Reports success even on a refusal, because the refusal travels through factorRefused and the
    // re-read cell instead.
    return true;
}

// The rows may have changed since the field opened, so the row is checked against codes_ before
// the controller is asked.
void StrategyFactorModel::finishEdit(const QModelIndex& index)
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= codes_.size()) {
        return;
    }
    if (const std::optional<UserText> refused
        = controller_.finishFactorEdit(codes_[static_cast<std::size_t>(index.row())])) {
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        emit factorRefused(*refused);
    }
}

// A linear search over the visible codes; it is a miss when the territory is filtered out.
int StrategyFactorModel::rowOf(const QString& code) const
{
    const auto found = std::find(codes_.begin(), codes_.end(), code.toStdString());
    return found == codes_.end() ? -1 : static_cast<int>(found - codes_.begin());
}

void StrategyFactorModel::refresh()
{
    std::vector<std::string> codes;
    std::vector<QString> names;
    // Reads name and code in the controller's order, which the model shows unchanged.
    for (const StrategyTerritory& territory : controller_.visibleTerritories()) {
        codes.push_back(territory.code);
        names.push_back(qt(territory.name));
    }
    // A reset happens only when the set or order of codes changes. A reset drops any open field,
    // so an unchanged list keeps the field the user is typing in.
    if (codes != codes_) {
        beginResetModel();
        codes_ = std::move(codes);
        names_ = std::move(names);
        endResetModel();
    } else if (!codes_.empty()) {
        // The same order may carry other names: another language that sorts them alike.
        names_ = std::move(names);
        // Repaints every cell of the unchanged rows. The empty check above keeps index(-1, …) from
        // ever being built.
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
    }
}

StrategyEditorScreen::StrategyEditorScreen(const ScreenContext& context, std::optional<CustomStrategy> strategy,
                                           QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , controller_(std::make_unique<StrategyEditorController>(context.scope, std::move(strategy)))
{
    setObjectName(QStringLiteral("strategy-editor-page"));
    // The model has to exist before buildPage, which gives it to the table.
    model_ = new StrategyFactorModel(*controller_, this);
    // A refused factor is shown as a warning on this screen, translated from the controller's
    // UserText.
    connect(model_, &StrategyFactorModel::factorRefused, this, [this](const UserText& why) {
        context_.notifications.showWarning(this, context_.localization.trText(why));
    });
    (void)appColumn(this);
    buildPage();
    // Every form change re-syncs the widgets. The first call fills the page that was just built.
    connect(&controller_->form(), &Observable::changed, this, [this] { syncForm(); });
    syncForm();
}

// Every text is set when the page is built: a language switch builds it again. The name, the
// source and the factors live in the controller; the search is carried over.
void StrategyEditorScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The page_ check skips language events that arrive before the first page exists.
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        // The territories are named and sorted in the new language.
        model_->refresh();
        // The search text is taken from the old field before that field goes with its page.
        const QString search = search_->text();
        // Later, not now: the event goes on to the old page's children once this returns.
        page_->hide();
        page_->deleteLater();
        buildPage();
        // Setting the text sends textChanged, so the controller gets the same search again.
        search_->setText(search);
        // Fills the new page's name, source list, clear button and no-match state.
        syncForm();
    }
}

void StrategyEditorScreen::buildPage()
{
    const Localization& localization = context_.localization;
    // A state shown on an earlier page goes with it.
    noMatch_ = nullptr;
    shownNoMatch_.reset();
    auto* content = new QWidget;
    QVBoxLayout* column = appColumn(content, 16);

    auto* form = new QWidget;
    QVBoxLayout* formColumn = appColumn(form, 8);
    formColumn->addWidget(
        styledLabel(localization.tr(LocalizationKeys::strategyName), AppTextRole{.style = &AppTypography::label}));
    // Starts with the controller's name. Later changes from the controller arrive through
    // syncForm.
    name_ = new QLineEdit(qt(controller_->name()));
    name_->setObjectName(QStringLiteral("strategy-name"));
    name_->setPlaceholderText(localization.tr(LocalizationKeys::strategiesStrategyNameExample));
    // textEdited and not textChanged: syncForm's setText does not write the name back to the
    // controller.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& value) { controller_->setName(value.toStdString()); });
    formColumn->addWidget(name_);
    formColumn->addWidget(new LengthLimitHint(*name_, kMaxLabelLength, localization));
    formColumn->addWidget(
        styledLabel(localization.tr(LocalizationKeys::loadFrom), AppTextRole{.style = &AppTypography::label}));
    source_ = new QComboBox;
    source_->setObjectName(QStringLiteral("strategy-source"));
    // activated fires only for the user's choice. The selection that rebuildSources sets in code
    // does not choose a source again.
    connect(source_, &QComboBox::activated, this,
            [this](int row) { controller_->chooseSource(source_->itemData(row).toString().toStdString()); });
    formColumn->addWidget(source_);
    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons, 8, 8);
    QPushButton* download
        = appButton(localization.tr(LocalizationKeys::strategiesDownloadTemplate), AppButtonVariant::outline,
                    [this] { spawn(this, downloadTemplate(), "StrategyEditor.download"); });
    download->setObjectName(QStringLiteral("download-template"));
    QPushButton* import
        = appButton(localization.tr(LocalizationKeys::strategiesImportFilledFile), AppButtonVariant::outline,
                    [this] { spawn(this, importTemplate(), "StrategyEditor.import"); });
    import->setObjectName(QStringLiteral("import-template"));
    flow->addWidget(download);
    flow->addWidget(import);
    formColumn->addWidget(buttons);
    clear_ = appButton(localization.tr(LocalizationKeys::strategiesClearAllFactors), AppButtonVariant::ghost,
                       [this] { controller_->applyFactorValues({}); });
    clear_->setObjectName(QStringLiteral("clear-factors"));
    formColumn->addWidget(clear_, 0, Qt::AlignRight);
    column->addWidget(new AppSurface(form));

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("territory-search"));
    limitTextLength(*search_, kMaxSearchLength, localization.tr(LocalizationKeys::commonTextShortened));
    search_->setPlaceholderText(localization.tr(LocalizationKeys::commonSearchCountriesPlaceholder));
    search_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    // textChanged, so the clear-search button and the text restored after a rebuild also reach the
    // controller.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& value) { controller_->setSearch(value.toStdString()); });
    column->addWidget(search_);

    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("factor-table"));
    table_->setModel(model_);
    // The delegate is parented to the table and goes with it when the page is rebuilt.
    table_->setItemDelegateForColumn(StrategyFactorModel::factorColumn, new FactorDelegate(table_));
    // Any trigger opens the factor field; the other columns stay closed because flags() makes only
    // factors editable.
    table_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();
    // Set on every build because the headings are translated.
    model_->setHeadings({localization.tr(LocalizationKeys::strategiesColumnTerritory),
                         localization.tr(LocalizationKeys::strategiesColumnCode),
                         localization.tr(LocalizationKeys::strategiesColumnFactor)});
    table_->horizontalHeader()->setHighlightSections(false);
    table_->verticalHeader()->setDefaultSectionSize(40);
    table_->horizontalHeader()->setSectionResizeMode(StrategyFactorModel::territoryColumn, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(StrategyFactorModel::codeColumn, QHeaderView::Fixed);
    table_->horizontalHeader()->setSectionResizeMode(StrategyFactorModel::factorColumn, QHeaderView::Fixed);
    table_->setColumnWidth(StrategyFactorModel::codeColumn, 64);
    table_->setColumnWidth(StrategyFactorModel::factorColumn, 120);
    // For any clicked cell, the callback gives the factor cell of the same row.
    declareClickableCells(*table_, [this](const QModelIndex& index, const QRect&) {
        return table_->visualRect(index.siblingAtColumn(StrategyFactorModel::factorColumn));
    });
    column->addWidget(table_, 1);
    // The holder stays for the life of the page. The empty-state widget inside it is created and
    // deleted as the search changes.
    noMatchHolder_ = new QWidget;
    (void)appColumn(noMatchHolder_);
    noMatchHolder_->hide();
    column->addWidget(noMatchHolder_, 1);

    view_ = new AsyncView(content, localization, {.failureKey = LocalizationKeys::failedToLoad, .skeletonLines = 5});
    // Each territory list the controller delivers re-checks whether the empty state should replace
    // the table.
    view_->bind(*controller_, [this](const std::vector<StrategyTerritory>&) { syncNoMatch(); });

    save_ = appButton(localization.tr(LocalizationKeys::save), AppButtonVariant::primary,
                      [this] { spawn(this, save(), "StrategyEditor.save"); });
    save_->setObjectName(QStringLiteral("save-strategy"));
    auto* header
        = new AppPageHeader({.title = localization.tr(controller_->isEditing() ? LocalizationKeys::editStrategy
                                                                               : LocalizationKeys::createStrategy),
                             .trailing = save_},
                            localization);
    page_ = new AppPageScaffold({.body = view_, .header = header, .scrollable = false});
    // The new page joins the screen's layout under any old page, which has already been hidden.
    layout()->addWidget(page_);
}

StrategyEditorScreen::~StrategyEditorScreen() = default;

// Wires the failure message, the localization and the notifications that runScreenAction uses to
// report errors.
ScreenActionOptions StrategyEditorScreen::actionOptions(LocalizationKeys failureKey) const
{
    return {.failureKey = failureKey, .localization = &context_.localization, .notifications = &context_.notifications};
}

void StrategyEditorScreen::syncForm()
{
    // The text is set only when it differs, so a sync during typing does not move the cursor.
    if (name_->text().toStdString() != controller_->name()) {
        name_->setText(qt(controller_->name()));
    }
    // Save stays disabled while a save is running.
    save_->setEnabled(!controller_->isSaving());
    // Clear-all shows only when at least one factor exists.
    clear_->setVisible(!controller_->factors().empty());
    clear_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::instance().appColors().destructive.name()));
    // Runs on every form change, so a change in the source options or in the chosen source shows
    // at once.
    rebuildSources();
    syncNoMatch();
}

void StrategyEditorScreen::syncNoMatch()
{
    const std::optional<SearchNoMatch> none = controller_->noMatch();
    // Nothing changes when the same state is already shown and the widget exists exactly when a
    // state does. The second test catches a freshly built page, where the widget is null.
    if (none == shownNoMatch_ && (noMatch_ != nullptr) == none.has_value()) {
        return;
    }
    shownNoMatch_ = none;
    // Any earlier empty state is deleted before the table or a new state is shown.
    delete noMatch_;
    noMatch_ = nullptr;
    // The table and the holder swap places: exactly one of them is visible.
    table_->setVisible(!none);
    noMatchHolder_->setVisible(none.has_value());
    if (!none) {
        return;
    }
    const Localization& localization = context_.localization;
    // Later, not now: the button goes with the state it stands in once the search changes.
    QPushButton* clear
        = appButton(localization.tr(LocalizationKeys::commonClearSearch), AppButtonVariant::outline,
                    [this] { QMetaObject::invokeMethod(search_, &QLineEdit::clear, Qt::QueuedConnection); });
    clear->setObjectName(QStringLiteral("territory-clear-search"));
    // Title and hint come from the controller as UserText and are translated here.
    noMatch_ = new AppEmptyState(AppIconRole::search, localization.trText(none->title), localization.trText(none->hint),
                                 clear);
    noMatch_->setObjectName(QStringLiteral("territory-no-match"));
    noMatchHolder_->layout()->addWidget(noMatch_);
}

void StrategyEditorScreen::rebuildSources()
{
    const Localization& localization = context_.localization;
    QStringList labels;
    QStringList keys;
    // Each label comes from the first of these that applies: a custom strategy's name, the empty
    // key, a standard strategy's label key, or else the raw key.
    for (const StrategySourceOption& option : controller_->sourceOptions()) {
        keys.push_back(qt(option.key));
        if (option.customName) {
            labels.push_back(localization.trKey(QStringLiteral("custom_strategy"),
                                                {{QStringLiteral("name"), qt(*option.customName)}}));
        } else if (option.key.empty()) {
            labels.push_back(localization.tr(LocalizationKeys::empty));
        } else if (const std::optional<std::string_view> labelKey = standardStrategyLabelKey(option.key)) {
            labels.push_back(localization.trKey(qt(std::string(*labelKey))));
        } else {
            labels.push_back(qt(option.key));
        }
    }
    QStringList shownKeys;
    for (int row = 0; row < source_->count(); ++row) {
        shownKeys.push_back(source_->itemData(row).toString());
    }
    // The list is refilled only when the keys differ or the selector is empty, as after a page
    // rebuild. An unchanged list keeps its items and its popup state.
    if (shownKeys != keys || source_->count() == 0) {
        // Keeps the clear and the adds from sending the selector's change signals.
        const QSignalBlocker blocker(source_);
        source_->clear();
        for (qsizetype row = 0; row < keys.size(); ++row) {
            source_->addItem(labels[row], keys[row]);
        }
    }
    // -1 when the controller's source is not among the listed keys.
    const int chosen = source_->findData(qt(controller_->source()));
    const QSignalBlocker blocker(source_);
    // The blocker keeps this selection made in code from sending the selector's change signals.
    source_->setCurrentIndex(chosen);
    if (chosen < 0) {
        source_->setEditText(qt(controller_->source()));
    }
}

QCoro::Task<bool> StrategyEditorScreen::mayLeave()
{
    // Nothing unsaved: leaving needs no question.
    if (!controller_->hasUnsavedWork()) {
        co_return true;
    }
    const Localization& localization = context_.localization;
    const QString title = localization.tr(LocalizationKeys::strategiesUnsavedTitle);
    const QString message = localization.tr(LocalizationKeys::strategiesUnsavedMessage);
    const QString discard = localization.tr(LocalizationKeys::strategiesUnsavedDiscard);
    const QString keep = localization.tr(LocalizationKeys::strategiesUnsavedKeepEditing);
    // The dialog's answer decides; the discard and keep labels are passed to it in that order.
    co_return co_await showAppConfirmDialog(this, title, message, discard, keep);
}

// runScreenAction reports a failed save with its own message. Its result is not needed here.
QCoro::Task<> StrategyEditorScreen::save()
{
    (void)co_await runScreenAction(this, saveTask(), actionOptions(LocalizationKeys::strategiesSaveFailed));
}

QCoro::Task<> StrategyEditorScreen::saveTask()
{
    // The screen may be closed while the save runs. The pointer turns null then, and nothing after
    // the await touches this.
    const QPointer<StrategyEditorScreen> self(this);
    const StrategyEditorController::SaveOutcome outcome = co_await controller_->save();
    if (!self) {
        co_return;
    }
    const Localization& localization = context_.localization;
    switch (outcome) {
    // A blank name is not saved. The user is asked for a name and stays on the screen.
    case StrategyEditorController::SaveOutcome::blankName:
        context_.notifications.showWarning(this, localization.tr(LocalizationKeys::strategiesEnterStrategyName));
        break;
    case StrategyEditorController::SaveOutcome::created:
    case StrategyEditorController::SaveOutcome::updated:
        context_.notifications.showSuccess(this,
                                           localization.tr(outcome == StrategyEditorController::SaveOutcome::created
                                                               ? LocalizationKeys::strategyCreated
                                                               : LocalizationKeys::strategiesStrategyUpdated));
        // After a save the editor closes, but only when there is a screen to return to.
        if (context_.navigator.canPop()) {
            context_.navigator.pop();
        }
        break;
    // A save already running, or one that was abandoned, shows nothing.
    case StrategyEditorController::SaveOutcome::alreadySaving:
    case StrategyEditorController::SaveOutcome::abandoned:
        break;
    }
}

QCoro::Task<> StrategyEditorScreen::downloadTemplate()
{
    (void)co_await runScreenAction(this, downloadTask(), actionOptions(LocalizationKeys::strategiesTemplateSaveFailed));
}

QCoro::Task<> StrategyEditorScreen::downloadTask()
{
    const QPointer<StrategyEditorScreen> self(this);
    // The translated title goes to the controller. An empty optional means no file was written,
    // and nothing is shown.
    const std::optional<std::string> path = co_await controller_->downloadTemplate(
        context_.localization.tr(LocalizationKeys::strategiesSaveTemplateTitle).toStdString());
    if (!self || !path) {
        co_return;
    }
    const Localization& localization = context_.localization;
    context_.notifications.showSuccess(this, savedText(localization, *path));
}

QCoro::Task<> StrategyEditorScreen::importTemplate()
{
    (void)co_await runScreenAction(this, importTask(), actionOptions(LocalizationKeys::strategiesTemplateImportFailed));
}

QCoro::Task<> StrategyEditorScreen::importTask()
{
    const QPointer<StrategyEditorScreen> self(this);
    // Only used after the self check, so the reference is not used once the screen is gone.
    const Localization& localization = context_.localization;
    std::optional<StrategyTemplateImportResult> result;
    std::optional<StrategyTemplateRefusal> refusal;
    // Only a StrategyTemplateError is caught here, and it becomes a warning naming the reason. Any
    // other error reaches runScreenAction and its import-failed message.
    try {
        result = co_await controller_->importTemplate();
    } catch (const StrategyTemplateError& error) {
        refusal = error.refusal();
    }
    if (!self) {
        co_return;
    }
    if (refusal) {
        context_.notifications.showWarning(this, refusalText(localization, *refusal));
    } else if (result) {
        context_.notifications.showSuccess(this, importedText(localization, *result));
    }
}

}  // namespace ferrolin
