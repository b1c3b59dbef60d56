/*
 * Turns the pricing editor's undo and redo keys into shortcuts bound to a
 * PricingEditorShortcutScope and the widgets inside it. pricingEditorShortcuts builds the key
 * table without duplicate sequences. The scope's constructor makes one QShortcut per entry.
 * updateEnabled turns each one on or off whenever the application's focus moves or the actions are
 * replaced. isEditableTextFocus decides whether a text field holds the focus; if so, the keys are
 * left to that field.
 */
#include "ui/pricing_editor/pricing_editor_shortcut_scope.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace ferrolin {

std::vector<EditorShortcut> KeyboardShortcuts::pricingEditorShortcuts()
{
    // Command (Qt's Ctrl) and Control (Qt's Meta on macOS, Ctrl elsewhere).
    const int command = Qt::CTRL;
#ifdef Q_OS_MACOS
    const int control = Qt::META;
#else
    const int control = Qt::CTRL;
#endif
    const std::vector<EditorShortcut> table{
        {QKeySequence(command | Qt::Key_Z), EditorIntent::undo},
        {QKeySequence(control | Qt::Key_Z), EditorIntent::undo},
        {QKeySequence(command | Qt::SHIFT | Qt::Key_Z), EditorIntent::redo},
        {QKeySequence(control | Qt::SHIFT | Qt::Key_Z), EditorIntent::redo},
        {QKeySequence(control | Qt::Key_Y), EditorIntent::redo},
    };
    // Keeps the first entry for each key sequence, in table order. On macOS, where command and
    // control differ, all five entries stay.
    std::vector<EditorShortcut> unique;
    for (const EditorShortcut& entry : table) {
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const EditorShortcut& seen) { return seen.keys == entry.keys; })) {
            unique.push_back(entry);
        }
    }
    return unique;
}

bool isEditableTextFocus(const QWidget* widget)
{
    // Walks from the widget up through its parents and stops at the window. The first text-taking
    // widget found decides the answer, so a read-only field answers false even inside an editable
    // ancestor. A combo box that cannot be edited does not decide, and the walk goes on.
    for (const QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(current)) {
            return !line->isReadOnly();
        }
        if (const auto* text = qobject_cast<const QTextEdit*>(current)) {
            return !text->isReadOnly();
        }
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(current)) {
            return !plain->isReadOnly();
        }
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(current)) {
            return !spin->isReadOnly();
        }
        if (const auto* combo = qobject_cast<const QComboBox*>(current); combo != nullptr && combo->isEditable()) {
            return true;
        }
        if (current->isWindow()) {
            break;
        }
    }
    return false;
}

PricingEditorShortcutScope::PricingEditorShortcutScope(std::function<void()> onUndo, std::function<void()> onRedo,
                                                       QWidget* child, QWidget* parent)
    : QWidget(parent)
    , onUndo_(std::move(onUndo))
    , onRedo_(std::move(onRedo))
{
    // Strong focus lets the scope itself hold the focus (see showEvent), so its shortcuts can fire
    // when no child has the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (child != nullptr) {
        column->addWidget(child);
    }
    for (const EditorShortcut& entry : KeyboardShortcuts::pricingEditorShortcuts()) {
        auto* shortcut = new QShortcut(entry.keys, this);
        // Fires only while the focus is on this scope or one of its children, so another editor's
        // same keys do not collide.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        // Copied out of the entry so the lambda does not hold a reference to the loop variable.
        const EditorIntent intent = entry.intent;
        connect(shortcut, &QShortcut::activated, this, [this, intent] {
            // The focus may have moved since the last update; check again before acting.
            if (!isEnabled(intent)) {
                return;
            }
            const auto& action = intent == EditorIntent::undo ? onUndo_ : onRedo_;
            action();
        });
        shortcuts_.append({shortcut, intent});
    }
    // Any focus change in the application re-runs updateEnabled, because moving into or out of a
    // text field changes which keys are on.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this] { updateEnabled(); });
    // Sets the starting state before any focus change arrives.
    updateEnabled();
}

PricingEditorShortcutScope::~PricingEditorShortcutScope()
{
    disconnect(focusConnection_);
}

bool PricingEditorShortcutScope::isEnabled(EditorIntent intent) const
{
    const auto& action = intent == EditorIntent::undo ? onUndo_ : onRedo_;
    // An empty std::function counts as no action, so its keys stay off even when no text field has
    // the focus.
    return static_cast<bool>(action) && !isEditableTextFocus(QApplication::focusWidget());
}

void PricingEditorShortcutScope::setActions(std::function<void()> onUndo, std::function<void()> onRedo)
{
    onUndo_ = std::move(onUndo);
    onRedo_ = std::move(onRedo);
    updateEnabled();
}

void PricingEditorShortcutScope::updateEnabled()
{
    // A disabled shortcut leaves the key to the focused widget (a field's own undo).
    for (const auto& [shortcut, intent] : shortcuts_) {
        shortcut->setEnabled(isEnabled(intent));
    }
}

void PricingEditorShortcutScope::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // When the focus lies outside the scope as it appears, the scope takes the focus so its
    // child-scoped shortcuts work at once.
    if (QApplication::focusWidget() == nullptr || !isAncestorOf(QApplication::focusWidget())) {
        setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace ferrolin
