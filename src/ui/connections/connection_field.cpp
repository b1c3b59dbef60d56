/*
 * Builds a labelled input with a paste button and an optional trailing widget. The input is a
 * QLineEdit for one line or a QPlainTextEdit for more. The constructor sets exactly one of line_
 * and box_, and text, setText, insertAtSelection and limitLength each branch on which one exists.
 * A paste reads the scope's clipboard asynchronously, inserts the text over the selection through
 * insertTextAtSelection, and then places the caret at the position that call returns.
 */
#include "ui/connections/connection_field.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include "logic/connections/connection_rules.h"
#include "services/platform/clipboard.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_typography.h"
#include "ui/widgets/length_limit_hint.h"
#include "utils/localization.h"

namespace ferrolin {

ConnectionField::ConnectionField(ConnectionFieldOptions options, AppScope& scope, const Localization& localization,
                                 QWidget* parent)
    : QWidget(parent)
    , scope_(scope)
{
    // A field reads whole, its label with it, while a card or toast shows.
    declareReadable(*this);
    QVBoxLayout* column = appColumn(this, 6);
    QLabel* label = styledLabel(options.label, AppTextRole{.style = &AppTypography::label});
    column->addWidget(label);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (options.maxLines <= 1) {
        line_ = new QLineEdit(this);
        line_->setPlaceholderText(options.placeholder);
        if (options.secret) {
            line_->setEchoMode(QLineEdit::Password);
        }
        if (options.onSubmit) {
            connect(line_, &QLineEdit::returnPressed, this, [submit = options.onSubmit] { submit(); });
        } else {
            // Without a submit action, Enter moves focus to the next input instead.
            connect(line_, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
        }
        label->setBuddy(line_);
        row->addWidget(line_, 1);
    } else {
        box_ = new QPlainTextEdit(this);
        box_->setPlaceholderText(options.placeholder);
        // Tab leaves the box rather than typing a tab character into the key text.
        box_->setTabChangesFocus(true);
        const int lineHeight = QFontMetrics(box_->font()).lineSpacing();
        // Padding for both frame edges and both document margins, plus 8 pixels. For example, a
        // line spacing of 16, a frame width of 1 and a margin of 4 give 18, so three to eight
        // lines span 66 to 146 pixels.
        const int frame = 2 * (box_->frameWidth() + static_cast<int>(box_->document()->documentMargin())) + 8;
        // std::max keeps the box at least one line tall when minLines is zero or negative.
        box_->setMinimumHeight(lineHeight * std::max(1, options.minLines) + frame);
        box_->setMaximumHeight(lineHeight * options.maxLines + frame);
        label->setBuddy(box_);
        row->addWidget(box_, 1);
    }
    paste_ = appButton(localization.tr(LocalizationKeys::connectionsPaste), AppButtonVariant::ghost,
                       [this] { spawn(this, pasteClipboard(), "pasting into a connection field"); });
    paste_->setObjectName(QStringLiteral("connection-field-paste"));
    column->addLayout(row);
    // A text box keeps the whole width; its buttons go on a line of their own below it.
    QHBoxLayout* buttons = row;
    if (box_ != nullptr) {
        buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    buttons->addWidget(paste_);
    if (options.trailing != nullptr) {
        buttons->addWidget(options.trailing);
    }
}

void ConnectionField::limitLength(int maxLength, const Localization& localization)
{
    if (line_ != nullptr) {
        // The hint is added to the field's own layout, below the input and its buttons. A text box
        // gets no limit, and for one this call does nothing.
        layout()->addWidget(new LengthLimitHint(*line_, maxLength, localization, this));
    }
}

QWidget* ConnectionField::input() const
{
    return line_ != nullptr ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(box_);
}

QString ConnectionField::text() const
{
    return line_ != nullptr ? line_->text() : box_->toPlainText();
}

void ConnectionField::setText(const QString& text)
{
    if (line_ != nullptr) {
        line_->setText(text);
        line_->deselect();
    } else {
        box_->setPlainText(text);
        QTextCursor cursor = box_->textCursor();
        cursor.movePosition(QTextCursor::End);
        box_->setTextCursor(cursor);
    }
}

void ConnectionField::insertAtSelection(const QString& inserted)
{
    // A value of -1 for both ends stands for no selection, which the insertion treats as inserting
    // at the end.
    int start = -1;
    int end = -1;
    if (line_ != nullptr && line_->hasSelectedText()) {
        start = line_->selectionStart();
        end = line_->selectionEnd();
    } else if (box_ != nullptr && box_->textCursor().hasSelection()) {
        start = box_->textCursor().selectionStart();
        end = box_->textCursor().selectionEnd();
    }
    // The work is done in UTF-16 because Qt's selection and caret positions count UTF-16 code
    // units, so they index the string directly.
    const PastedText pasted = insertTextAtSelection(text().toStdU16String(), start, end, inserted.toStdU16String());
    const QString result = QString::fromStdU16String(pasted.text);
    if (line_ != nullptr) {
        line_->setText(result);
        line_->setCursorPosition(pasted.caret);
    } else {
        box_->setPlainText(result);
        QTextCursor cursor = box_->textCursor();
        cursor.setPosition(pasted.caret);
        box_->setTextCursor(cursor);
    }
}

QCoro::Task<> ConnectionField::pasteClipboard()
{
    const QPointer<ConnectionField> self(this);
    const std::optional<std::string> text = co_await scope_.clipboardProvider().readText();
    // The field may be gone after the wait. An unreadable or empty clipboard also leaves the text
    // alone.
    if (!self || !text || text->empty()) {
        co_return;
    }
    insertAtSelection(QString::fromStdString(*text));
}

}  // namespace ferrolin
