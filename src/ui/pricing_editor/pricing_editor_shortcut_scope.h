#pragma once

#include <QKeySequence>
#include <QList>
#include <QWidget>
#include <functional>
#include <vector>

class QShortcut;

namespace ferrolin {

enum class EditorIntent { undo, redo };

struct EditorShortcut {
    QKeySequence keys;
    EditorIntent intent;
};

class KeyboardShortcuts {
public:
    // The pricing editor's undo and redo keys. Command is Qt's Ctrl and Control is Meta on macOS;
    // elsewhere both are Ctrl, so the table holds each sequence once: undo Ctrl+Z, redo
    // Ctrl+Shift+Z and Ctrl+Y.
    [[nodiscard]] static std::vector<EditorShortcut> pricingEditorShortcuts();
};

// Gives its child the editor's undo and redo keys. A key does something only when its action
// is given and no editable text field holds the focus, so typing keeps the field's own undo; a
// held key fires again on each repeat.
class PricingEditorShortcutScope : public QWidget {
    Q_OBJECT
public:
    PricingEditorShortcutScope(std::function<void()> onUndo, std::function<void()> onRedo, QWidget* child,
                               QWidget* parent = nullptr);
    ~PricingEditorShortcutScope() override;

    [[nodiscard]] bool isEnabled(EditorIntent intent) const;
    // Replaces the actions; an empty one turns its keys off (nothing to undo, or the page blocks).
    void setActions(std::function<void()> onUndo, std::function<void()> onRedo);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateEnabled();

    std::function<void()> onUndo_;
    std::function<void()> onRedo_;
    QList<QPair<QShortcut*, EditorIntent>> shortcuts_;
    // Focus moves while the widget base is destroyed, after the members are gone.
    QMetaObject::Connection focusConnection_;
};

// Whether `widget` is, or lies inside, a field that takes typed text.
[[nodiscard]] bool isEditableTextFocus(const QWidget* widget);

}  // namespace ferrolin
