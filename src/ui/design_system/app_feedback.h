#pragma once

#include <QString>
#include <QWidget>

#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_status_tone.h"

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace ferrolin {

// A pill with the tone's icon and a one-line label that elides before anything else shrinks.
// Announced by its label only.
class AppStatusBadge : public QWidget {
    Q_OBJECT
public:
    AppStatusBadge(const QString& label, AppIconRole icon, AppStatusTone tone, QWidget* parent = nullptr);

    [[nodiscard]] QString label() const { return label_; }
    [[nodiscard]] AppStatusTone tone() const { return tone_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    AppIconRole icon_;
    AppStatusTone tone_;
};

// A tinted box that tells about a state of the page: the tone's icon, a title, a message (none
// when empty) and an optional action below them. Announced when it appears.
class AppInlineBanner : public QWidget {
    Q_OBJECT
public:
    AppInlineBanner(const QString& title, const QString& message, AppStatusTone tone, QWidget* action = nullptr,
                    QWidget* parent = nullptr);

    [[nodiscard]] AppStatusTone tone() const { return tone_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AppStatusTone tone_;
    QString announcement_;
};

// What a list or page shows when it has nothing: a muted icon, a title, a message (none when
// empty) and up to two buttons, centred and at most 720 px wide. The secondary button comes first.
class AppEmptyState : public QWidget {
    Q_OBJECT
public:
    AppEmptyState(AppIconRole icon, const QString& title, const QString& message, QPushButton* action = nullptr,
                  QPushButton* secondaryAction = nullptr, QWidget* parent = nullptr);

    // The row that holds the buttons; null without any.
    [[nodiscard]] QWidget* buttonRow() const { return buttons_; }

private:
    QWidget* buttons_ = nullptr;
};

// Pulsing placeholder bars while content loads. Every second bar is 72 % wide; bars that do
// not fit are cut off, never scrolled to. Under reduced motion the bars stand still at 0.7.
class AppSkeleton : public QWidget {
    Q_OBJECT
public:
    AppSkeleton(const QString& semanticLabel, int lineCount, QWidget* parent = nullptr);

    [[nodiscard]] int lineCount() const { return lineCount_; }
    // The opacity the bars are painted with now.
    [[nodiscard]] qreal barOpacity() const;
    // Where bar `index` is painted, in this widget's coordinates.
    [[nodiscard]] QRect barRect(int index) const;
    [[nodiscard]] bool isAnimating() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int lineCount_;
    QVariantAnimation* pulse_ = nullptr;
};

}  // namespace ferrolin
