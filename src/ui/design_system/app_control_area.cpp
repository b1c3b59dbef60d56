#include "ui/design_system/app_control_area.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

namespace ferrolin {
namespace {

constexpr const char* kDeclaredProperty = "appControl";
constexpr const char* kCellsName = "appClickableCells";

// Where an item view keeps the cells its page declared clickable.
class CellDeclaration : public QObject {
public:
    CellDeclaration(AppCellArea cell, QObject* parent)
        : QObject(parent)
        , cell_(std::move(cell))
    {
        setObjectName(QLatin1String(kCellsName));
    }

    [[nodiscard]] QRect cellOf(const QModelIndex& index, const QRect& row) const { return cell_(index, row); }

private:
    AppCellArea cell_;
};

// The declaration has no meta-object of its own: it is found by its name and its type.
CellDeclaration* cellsOf(const QWidget& widget)
{
    if (qobject_cast<const QAbstractItemView*>(&widget) == nullptr) {
        return nullptr;
    }
    for (QObject* child : widget.findChildren<QObject*>(QLatin1String(kCellsName), Qt::FindDirectChildrenOnly)) {
        if (auto* cells = dynamic_cast<CellDeclaration*>(child)) {
            return cells;
        }
    }
    return nullptr;
}

// The widget's rectangle in the window, cut by every widget around it.
QRect shownRect(const QWidget& widget, const QWidget& window)
{
    QRect rect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    for (const QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &window;
         parent = parent->parentWidget()) {
        rect &= QRect(parent->mapTo(&window, QPoint(0, 0)), parent->size());
    }
    return rect & window.rect();
}

// The declared cells of the view's rows in sight.
void addCells(const QAbstractItemView& view, const CellDeclaration& cells, const QWidget& window,
              std::vector<AppControlArea>& controls)
{
    const QWidget* viewport = view.viewport();
    const QRect shown = shownRect(*viewport, window);
    const QAbstractItemModel* model = view.model();
    if (shown.isEmpty() || model == nullptr) {
        return;
    }
    const QPoint origin = viewport->mapTo(&window, QPoint(0, 0));
    const QRect inViewport = shown.translated(-origin);
    // Rows are asked for from the first in sight only: a long list costs what shows of it.
    const QModelIndex first = view.indexAt(QPoint(inViewport.left(), inViewport.top()));
    const int rows = model->rowCount(view.rootIndex());
    for (int row = first.isValid() ? first.row() : 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, view.rootIndex());
        const QRect rect = view.visualRect(index);
        if (rect.top() > inViewport.bottom()) {
            break;
        }
        if (rect.isEmpty() || rect.bottom() < inViewport.top()) {
            continue;
        }
        const QRect cell = cells.cellOf(index, QRect(0, rect.top(), viewport->width(), rect.height()));
        if (const QRect visible = cell.translated(origin) & shown; !visible.isEmpty()) {
            controls.push_back({.widget = &view, .rect = visible, .row = row});
        }
    }
}

// The controls of `widget` and of the widgets in it, which shows at `shown` in the window. What a
// widget holds shows only inside it: a widget hidden, scrolled out of sight or excepted is passed
// over with all it holds, so that a long page costs what shows of it.
void addShownControls(const QWidget& widget, const QRect& shown, const QWidget& window,
                      const std::vector<const QWidget*>& except, std::vector<AppControlArea>& controls)
{
    if (std::ranges::find(except, &widget) != except.end()) {
        return;
    }
    if (isControl(widget)) {
        controls.push_back({.widget = &widget, .rect = shown});
    } else if (const CellDeclaration* cells = cellsOf(widget)) {
        addCells(*qobject_cast<const QAbstractItemView*>(&widget), *cells, window, controls);
    }
    for (const QObject* object : widget.children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (child == nullptr || child->isWindow() || child->isHidden()) {
            continue;
        }
        const QRect rect = QRect(child->mapTo(&window, QPoint(0, 0)), child->size()) & shown;
        if (!rect.isEmpty()) {
            addShownControls(*child, rect, window, except, controls);
        }
    }
}

}  // namespace

bool isControl(const QWidget& widget)
{
    if (widget.property(kDeclaredProperty).toBool()) {
        return true;
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget)) {
        return !text->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&widget)) {
        return !text->isReadOnly();
    }
    if (qobject_cast<const QAbstractSlider*>(&widget) != nullptr) {
        return qobject_cast<const QScrollBar*>(&widget) == nullptr;
    }
    return qobject_cast<const QAbstractButton*>(&widget) != nullptr
        || qobject_cast<const QLineEdit*>(&widget) != nullptr || qobject_cast<const QComboBox*>(&widget) != nullptr
        || qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr
        || qobject_cast<const QTabBar*>(&widget) != nullptr;
}

void declareControl(QWidget& widget, bool control)
{
    widget.setProperty(kDeclaredProperty, control);
}

void declareReadable(QWidget& widget)
{
    widget.setProperty(kDeclaredProperty, true);
}

void declareClickableCells(QAbstractItemView& view, AppCellArea cell)
{
    delete cellsOf(view);
    new CellDeclaration(std::move(cell), &view);
}

std::vector<AppControlArea> shownControls(const QWidget& root, const QWidget& window,
                                          const std::vector<const QWidget*>& except)
{
    std::vector<AppControlArea> controls;
    if (const QRect shown = shownRect(root, window); root.isVisible() && !shown.isEmpty()) {
        addShownControls(root, shown, window, except, controls);
    }
    return controls;
}

QString controlName(const AppControlArea& control)
{
    const auto* button = qobject_cast<const QAbstractButton*>(control.widget);
    QString name = button != nullptr && !button->text().isEmpty()
        ? button->text()
        : control.widget->objectName() + u'/' + QString::fromLatin1(control.widget->metaObject()->className());
    if (control.row >= 0) {
        name += QStringLiteral(" row %1").arg(control.row);
    }
    return name;
}

}  // namespace ferrolin
