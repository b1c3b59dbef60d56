#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/support/completer.h"

class QPropertyAnimation;

namespace ferrolin {

class AppIconButton;
class Localization;

// The layer above a window's page: it holds the modal dialogs and sheets, keeps them over the
// whole window as it is resized, and keeps the window's toasts above them. It only hosts: what
// stands at the window's foot (see AppBottomTray) follows overlaysChanged() and tells it the
// strip to leave free.
class AppOverlayHost : public QObject {
    Q_OBJECT
public:
    // The host of the window that holds `context`, created on first use.
    [[nodiscard]] static AppOverlayHost* of(QWidget* context);
    // The overlay on top of the window that holds `context` (the one that takes the keys), or
    // null while none is open; creates no host.
    [[nodiscard]] static QWidget* topOverlayOver(const QWidget* context);

    [[nodiscard]] QWidget* window() const { return window_; }
    // Puts an overlay over the window, above every earlier one; it goes when it is deleted. It
    // takes the keyboard unless a widget inside it already has it, so that Esc and Tab act on
    // it and never on the page under it.
    void add(QWidget* overlay);
    [[nodiscard]] std::vector<QWidget*> overlays() const;
    // Puts the overlays back above whatever the page raised, and the toasts above them.
    void restack();
    // The strip at the window's foot that the dialogs leave to the window's toast: the dialogs
    // and sheets are laid out above it, and it stays dimmed and closed to clicks as they are.
    void setBottomReserve(int reserve);
    [[nodiscard]] int bottomReserve() const { return reserve_; }

signals:
    // An overlay came or went.
    void overlaysChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AppOverlayHost(QWidget* window);
    void place();
    void raiseToasts();

    QWidget* window_;
    std::vector<QPointer<QWidget>> overlays_;
    QPointer<QWidget> foot_;
    int reserve_ = 0;
};

// The dimmed layer under a dialog or sheet: it swallows clicks meant for the page, and Esc (or,
// unless turned off, a click beside the panel) dismisses what it holds. Announced with the label
// it was given.
class AppModalBarrier : public QWidget {
    Q_OBJECT
public:
    AppModalBarrier(const QString& label, QWidget* parent = nullptr);
    ~AppModalBarrier() override;

    void setPanel(QWidget* panel) { panel_ = panel; }
    // Whether a click beside the panel dismisses it (it does unless turned off); Esc always does.
    void setDismissedByClick(bool dismissed) { dismissedByClick_ = dismissed; }
    // Gives the keyboard back to the widget that had it when the barrier came, while the focus
    // is still inside the barrier (or nowhere): the page's keys (Esc among them) work again
    // once what the barrier held has closed.
    void returnFocus();
    [[nodiscard]] QWidget* panel() const { return panel_; }

signals:
    void dismissed();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> panel_;
    QPointer<QWidget> previousFocus_;
    bool dismissedByClick_ = true;
};

// The confirmation dialog of showAppConfirmDialog, left in reach for tests.
class AppConfirmDialog : public QWidget {
    Q_OBJECT
public:
    AppConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel,
                     const QString& cancelLabel, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* cancelButton() const { return cancel_; }
    [[nodiscard]] QWidget* confirmButton() const { return confirm_; }

signals:
    void chosen(bool confirmed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* cancel_;
    QWidget* confirm_;
};

// Asks for a confirmation inside the window: true when confirmed, false when cancelled or
// dismissed (Esc, a click beside the dialog, the window going away). Nothing runs a nested
// event loop.
QCoro::Task<bool> showAppConfirmDialog(QWidget* context, const QString& title, const QString& message,
                                       const QString& confirmLabel, const QString& cancelLabel);

enum class AppSheetEdge { right, bottom };

// A panel that slides over the page from the right edge (at most 520 px wide) or, in a compact
// window, from the bottom (at most 720 px high). It closes with a value or is dismissed.
class AppDetailSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOpenMs = 250;
    static constexpr int kCloseMs = 200;

    AppDetailSheet(const QString& title, const QString& description, QWidget* parent = nullptr);

    void setBody(QWidget* body);
    void setActions(const std::vector<QWidget*>& actions);

    // Closes the sheet; showAppDetailSheet yields `result`.
    void close(const QVariant& result);
    void dismiss();
    [[nodiscard]] bool isClosing() const { return closing_; }

    [[nodiscard]] AppSheetEdge edge() const;
    // Where the sheet rests when open, in the barrier's coordinates.
    [[nodiscard]] QRect restingGeometry() const;
    // Lays the sheet at rest now (after a resize of the window, or to skip the slide).
    void settle();
    void slideIn();

    // The sheet that holds `widget`, for the body's and actions' own buttons.
    [[nodiscard]] static AppDetailSheet* containing(QWidget* widget);

    // The texts that name the close button of every sheet opened from now on; the application
    // gives them at start. Not owned; must outlive the sheets.
    static void useTexts(const Localization* texts);
    // The button in the title row that dismisses the sheet, as Esc does.
    [[nodiscard]] AppIconButton* closeButton() const { return closeButton_; }

    [[nodiscard]] Completer<std::optional<QVariant>> result() const { return result_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect hiddenGeometry() const;
    void finish(std::optional<QVariant> result);

    QWidget* bodyHolder_;
    QWidget* actionsHolder_;
    AppIconButton* closeButton_ = nullptr;
    QPropertyAnimation* slide_;
    bool closing_ = false;
    Completer<std::optional<QVariant>> result_;
};

// The seam through which tests of screens answer the next dialogs and sheets: an answered call
// shows nothing and yields the queued answer at once. Queues are first in, first out.
class AppOverlayAnswers {
public:
    static void answerNextConfirm(bool confirmed);
    static void answerNextSheet(std::optional<QVariant> result);
    // The titles of the dialogs and sheets answered so far, oldest first.
    [[nodiscard]] static QStringList asked();
    static void reset();
};

using AppSheetBodyBuilder = std::function<QWidget*(AppDetailSheet& sheet)>;

// Shows a detail sheet inside the window and yields what it was closed with, or nothing when it
// was dismissed (Esc, a click beside it, the window going away).
QCoro::Task<std::optional<QVariant>> showAppDetailSheet(QWidget* context, const QString& title,
                                                        const QString& description, const AppSheetBodyBuilder& builder,
                                                        const std::vector<QWidget*>& actions = {});

}  // namespace ferrolin
