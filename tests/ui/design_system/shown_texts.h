#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"

namespace ferrolin::test {

// Every text a page shows the user as its widgets hold it: window titles, labels, buttons, badges,
// placeholders, tabs, the items of its selects and the cells and headers of its item views, and
// the accessible names a screen reader says. Empty texts are left out.
inline QStringList shownTexts(const QWidget& page)
{
    QStringList texts;
    const auto shown = [&page](const QWidget* widget) { return widget->isVisibleTo(&page); };
    texts << page.windowTitle();
    for (const QWidget* widget : page.findChildren<QWidget*>()) {
        if (!shown(widget)) {
            continue;
        }
        if (widget->isWindow()) {
            texts << widget->windowTitle();
        }
        texts << widget->accessibleName();
    }
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (shown(label)) {
            texts << label->text();
        }
    }
    for (const QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
        if (shown(button)) {
            texts << button->text();
        }
    }
    for (const AppStatusBadge* badge : page.findChildren<AppStatusBadge*>()) {
        if (shown(badge)) {
            texts << badge->label();
        }
    }
    for (const QLineEdit* field : page.findChildren<QLineEdit*>()) {
        if (shown(field)) {
            texts << field->placeholderText();
        }
    }
    for (const QTextEdit* field : page.findChildren<QTextEdit*>()) {
        if (shown(field)) {
            texts << field->placeholderText();
        }
    }
    for (const QPlainTextEdit* field : page.findChildren<QPlainTextEdit*>()) {
        if (shown(field)) {
            texts << field->placeholderText();
        }
    }
    for (const QTabBar* tabs : page.findChildren<QTabBar*>()) {
        if (shown(tabs)) {
            for (int index = 0; index < tabs->count(); ++index) {
                texts << tabs->tabText(index);
            }
        }
    }
    for (const QComboBox* box : page.findChildren<QComboBox*>()) {
        if (shown(box)) {
            for (int index = 0; index < box->count(); ++index) {
                texts << box->itemText(index);
            }
            texts << box->currentText();
        }
    }
    for (const QAbstractItemView* view : page.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!shown(view) || model == nullptr || qobject_cast<const QComboBox*>(view->parentWidget()) != nullptr) {
            continue;
        }
        for (int column = 0; column < model->columnCount(); ++column) {
            texts << model->headerData(column, Qt::Horizontal).toString();
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                texts << model->index(row, column).data().toString();
            }
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The texts `widget` shows cut: an elided label's whole text, and a label narrower or shorter than
// its text (a wrapped one at its width) or reaching past `widget`'s edges. Empty where all fit.
inline QStringList cutTexts(const QWidget& widget)
{
    QStringList cut;
    const auto outside = [&widget](const QWidget* part) {
        return !widget.rect().contains(QRect(part->mapTo(&widget, QPoint(0, 0)), part->size()));
    };
    for (const AppElidedLabel* label : widget.findChildren<AppElidedLabel*>()) {
        if (label->isVisibleTo(&widget) && (label->shownText() != label->text() || outside(label))) {
            cut << label->text();
        }
    }
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&widget) || label->text().isEmpty()) {
            continue;
        }
        const bool fits = label->wordWrap()
            ? label->height() >= label->heightForWidth(label->width())
            : label->width() >= label->sizeHint().width() && label->height() >= label->sizeHint().height();
        if (!fits || outside(label)) {
            cut << label->text();
        }
    }
    return cut;
}

}  // namespace ferrolin::test
