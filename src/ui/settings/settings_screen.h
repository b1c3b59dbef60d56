#pragma once

#include <QComboBox>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "ui/screen_context.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ferrolin {

class SettingsController;
struct PricePointsSettingsRow;
struct UserText;

// A select row's control: options in their order, each a value and its label; the chosen value
// goes to the action. A value the options lack shows as its plain text.
class SettingsSelect : public QComboBox {
    Q_OBJECT
public:
    SettingsSelect(const std::vector<std::pair<QVariant, QString>>& options, const QVariant& value,
                   std::function<void(const QVariant&)> onChanged, QWidget* parent = nullptr);

    // The typed form: T converts to and from QVariant.
    template <typename T>
    static SettingsSelect* of(const std::vector<std::pair<T, QString>>& options, const T& value,
                              std::function<void(const T&)> onChanged)
    {
        std::vector<std::pair<QVariant, QString>> untyped;
        untyped.reserve(options.size());
        for (const auto& [option, label] : options) {
            untyped.emplace_back(QVariant::fromValue(option), label);
        }
        return new SettingsSelect(
            untyped, QVariant::fromValue(value),
            [onChanged = std::move(onChanged)](const QVariant& chosen) { onChanged(chosen.value<T>()); });
    }

    [[nodiscard]] QVariant value() const { return currentData(); }
};

// The settings tab: appearance, pricing defaults and the App Store price points in use, the
// workflow switch, the interface language, the store accounts, the update check, support and
// legal pages, and the clearing of all local data, on one scrolling list; from 900 px a category
// rail beside it jumps to a section.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRailMinimumWidth = 900;
    static constexpr int kRailWidth = 248;
    // The ids of the sections, in their order.
    [[nodiscard]] static const std::vector<QString>& categoryIds();

    // `onLocalDataCleared` starts the application over once the data is gone; the context
    // must outlive the screen.
    SettingsScreen(const ScreenContext& context, std::function<void()> onLocalDataCleared, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    [[nodiscard]] SettingsController& controller() const { return *controller_; }
    [[nodiscard]] bool isRailShown() const;
    [[nodiscard]] QScrollArea* sectionList() const { return list_; }
    // Brings the section to the top of the list; a section not built (the preferences sections
    // while they load) scrolls as far as its place in the order.
    void scrollToCategory(int index);

    void checkForUpdates();
    void confirmAndClear();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPage();
    void scheduleSections();
    void buildSections();
    [[nodiscard]] QString text(const UserText& text) const;
    [[nodiscard]] QWidget* appearanceSection();
    [[nodiscard]] QWidget* pricingSection();
    [[nodiscard]] PricePointsSettingsRow pricePointsRow() const;
    [[nodiscard]] QWidget* pricePointsItem();
    // Follows a running read in the row in place: the sections are not built again at every step.
    void showPricePoints();
    [[nodiscard]] QWidget* workflowSection();
    [[nodiscard]] QWidget* otherSection(int index);
    void run(QCoro::Task<> change);
    void open(const QString& route);

    const ScreenContext& context_;
    std::function<void()> onLocalDataCleared_;
    SettingsController* controller_;
    QWidget* page_ = nullptr;
    QWidget* rail_ = nullptr;
    QScrollArea* list_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    bool sectionsScheduled_ = false;
    QPointer<QLabel> pricePointsSubtitle_;
    QPointer<QPushButton> pricePointsRead_;
};

}  // namespace ferrolin
