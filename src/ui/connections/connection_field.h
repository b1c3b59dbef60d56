#pragma once

#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ferrolin {

class AppScope;
class Localization;

struct ConnectionFieldOptions {
    QString label;
    QString placeholder;
    // One line makes a line input; more make a text box of minLines to maxLines lines.
    int minLines = 1;
    int maxLines = 1;
    // Placed after the paste button.
    QWidget* trailing = nullptr;
    // A one-line input runs it on Enter.
    std::function<void()> onSubmit{};
    // A one-line input that holds a secret hides it.
    bool secret = false;
};

// A labelled credential input with a paste button at its end.
class ConnectionField : public QWidget {
    Q_OBJECT
public:
    // The scope (whose clipboard a paste reads) and localization outlive the field.
    ConnectionField(ConnectionFieldOptions options, AppScope& scope, const Localization& localization,
                    QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    // Replaces the whole text and leaves the input without a selection.
    void setText(const QString& text);
    void clear() { setText({}); }
    [[nodiscard]] QPushButton* pasteButton() const { return paste_; }
    // The input: a QLineEdit or a QPlainTextEdit.
    [[nodiscard]] QWidget* input() const;

    // Inserts the clipboard's text over the selection, or at the end without one; an empty
    // clipboard changes nothing.
    [[nodiscard]] QCoro::Task<> pasteClipboard();
    void insertAtSelection(const QString& inserted);
    // Gives a one-line input a maximum length and a hint under it once the text reaches it.
    void limitLength(int maxLength, const Localization& localization);

private:
    AppScope& scope_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* box_ = nullptr;
    QPushButton* paste_;
};

}  // namespace ferrolin
