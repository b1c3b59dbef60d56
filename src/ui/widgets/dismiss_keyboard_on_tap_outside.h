#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace ferrolin {

// Takes the focus from a text field when the user presses anywhere else inside `scope`, so that
// the caret and any input method close. Watches the application's events; the press itself
// always goes on to what lies under it. Lives as long as `scope`.
class DismissKeyboardOnTapOutside : public QObject {
    Q_OBJECT
public:
    explicit DismissKeyboardOnTapOutside(QWidget* scope);
    ~DismissKeyboardOnTapOutside() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> scope_;
};

// True for the widgets that hold a text cursor: line and text edits, spin boxes and editable
// combo boxes.
[[nodiscard]] bool takesTextInput(const QWidget* widget);

}  // namespace ferrolin
