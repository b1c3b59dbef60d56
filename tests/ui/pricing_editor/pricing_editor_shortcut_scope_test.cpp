/*
 * Tests that the pricing editor's shortcut scope runs its undo and redo actions only when keyboard
 * focus is outside a text field, and ignores the redo keys when it has no redo action. Each test
 * builds an Editor, focuses either its line edit or its button, sends key events through QTest,
 * and reads the undo and redo counters that the scope's callbacks bump.
 */
#include "ui/pricing_editor/pricing_editor_shortcut_scope.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// An editor with a field and a button inside the scope, counting the scope's actions.
struct Editor {
    // Lays a line edit and a button out in one body widget and hands that body to the scope. When
    // withRedo is false the scope gets a null redo callback, so the redo test can check that redo
    // is then disabled.
    explicit Editor(bool withRedo)
    {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        field = new QLineEdit(body);
        button = new QPushButton(QStringLiteral("Apply"), body);
        column->addWidget(field);
        column->addWidget(button);
        scope = std::make_unique<PricingEditorShortcutScope>(
            [this] { ++undos; }, withRedo ? std::function<void()>([this] { ++redos; }) : nullptr, body);
        scope->show();
        scope->activateWindow();
        // Shows the scope and makes it the active window, so the key events that QTest sends reach
        // focused widgets the way a user's keystrokes would.
        QApplication::setActiveWindow(scope.get());
    }

    std::unique_ptr<PricingEditorShortcutScope> scope;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    // Counters raised by the scope's callbacks; the tests compare them with the number of key
    // events that should have reached the editor.
    int undos = 0;
    int redos = 0;
};

TEST(PricingEditorShortcutScope, OnLinuxCommandAndControlAreBothCtrl)
{
    std::vector<QString> undo;
    std::vector<QString> redo;
    // Sorts the shortcuts by intent. Any entry that is not undo counts as redo, so the two lists
    // together hold every entry.
    for (const EditorShortcut& entry : KeyboardShortcuts::pricingEditorShortcuts()) {
        (entry.intent == EditorIntent::undo ? undo : redo).push_back(entry.keys.toString());
    }
#ifndef Q_OS_MACOS
    // Checked on every platform except macOS. There, Command and Control are the same Ctrl key.
    EXPECT_EQ(undo, std::vector<QString>{"Ctrl+Z"});
    EXPECT_EQ(redo, (std::vector<QString>{"Ctrl+Shift+Z", "Ctrl+Y"}));
#endif
}

TEST(PricingEditorShortcutScope, ATextFieldKeepsItsOwnUndo)
{
    Editor editor(true);
    editor.field->setFocus();
    QTest::keyClicks(editor.field, QStringLiteral("12"));
    ASSERT_EQ(editor.field->text(), "12");
    // The field's own undo removes the typed "12" in one step. The scope's undo counter stays at 0
    // because the field keeps the key.
    QTest::keyClick(editor.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.field->text(), "");
    for (QKeyCombination keys : {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z),
                                 QKeyCombination(Qt::ControlModifier, Qt::Key_Y)}) {
        // Both redo combinations go to the field, which redoes its own text, so the scope's redo
        // counter stays at 0 too.
        QTest::keyClick(editor.field, keys.key(), keys.keyboardModifiers());
    }
    EXPECT_EQ(editor.undos, 0);
    EXPECT_EQ(editor.redos, 0);
}

TEST(PricingEditorShortcutScope, ElsewhereTheKeysCallTheEditorOncePerKeyEventRepeatsIncluded)
{
    Editor editor(true);
    editor.button->setFocus();
    ASSERT_TRUE(editor.scope->isEnabled(EditorIntent::undo));
    QTest::keyClick(editor.button, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.undos, 1);
    // Three presses with no release between them stand in for auto-repeat. Each press counts, so
    // undos goes 1 + 3 = 4.
    for (int repeat = 0; repeat < 3; ++repeat) {
        QTest::sendKeyEvent(QTest::Press, editor.button, Qt::Key_Z, QString(), Qt::ControlModifier);
    }
    // The release triggers nothing, which keeps the total at 4.
    QTest::sendKeyEvent(QTest::Release, editor.button, Qt::Key_Z, QString(), Qt::ControlModifier);
    EXPECT_EQ(editor.undos, 4);
    QTest::keyClick(editor.button, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(editor.button, Qt::Key_Y, Qt::ControlModifier);
    // Ctrl+Shift+Z and Ctrl+Y are both redo keys, so each one counts once, for 2.
    EXPECT_EQ(editor.redos, 2);
}

TEST(PricingEditorShortcutScope, WithoutARedoActionTheRedoKeysAreIgnored)
{
    Editor editor(false);
    editor.button->setFocus();
    EXPECT_FALSE(editor.scope->isEnabled(EditorIntent::redo));
    QTest::keyClick(editor.button, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(editor.button, Qt::Key_Y, Qt::ControlModifier);
    // The redo keys don't fall back to undo either.
    EXPECT_EQ(editor.undos, 0);
    EXPECT_EQ(editor.redos, 0);
}

}  // namespace
}  // namespace ferrolin
