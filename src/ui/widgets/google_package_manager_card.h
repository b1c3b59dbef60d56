#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/app_connection.h"

class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ferrolin {

class PackageListModel;
struct PackageMessage;
struct ScreenContext;

// The editor of one Google Play account's package names: a header that folds it open and shut
// (the height eases over 180 ms), discovery, typed names, the list, and the save button while
// there are unsaved changes.
class GooglePackageManagerCard : public QWidget {
    Q_OBJECT
public:
    // Without a save label the button reads "Save package names"; `onSaved` (may be empty) runs
    // after a successful save.
    GooglePackageManagerCard(const ScreenContext& context, AppConnection account, std::optional<QString> saveLabel = {},
                             std::function<QCoro::Task<>()> onSaved = {}, QWidget* parent = nullptr);
    ~GooglePackageManagerCard() override;

    [[nodiscard]] PackageListModel& model() const { return *model_; }
    void setAccount(AppConnection account);
    [[nodiscard]] QLineEdit* input() const { return input_; }
    void toggle();
    // The add button below the input (narrow) or beside it.
    [[nodiscard]] bool addButtonBelowInput() const { return below_; }

    // Runs the card's actions as its buttons do.
    void addTyped();
    [[nodiscard]] QCoro::Task<> discover();
    [[nodiscard]] QCoro::Task<> save();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void arrangeInputRow();
    void showMessage(const PackageMessage& message);

    const ScreenContext& context_;
    PackageListModel* model_;
    QString saveLabel_;
    std::function<QCoro::Task<>()> onSaved_;
    bool shownExpanded_ = false;
    bool below_ = false;
    QWidget* captionHolder_;
    QWidget* editor_;
    QPropertyAnimation* fold_;
    QPushButton* find_;
    QWidget* readyHolder_;
    QWidget* inputRow_;
    QLineEdit* input_;
    QPushButton* add_;
    QWidget* listHolder_;
    QPushButton* save_;
};

}  // namespace ferrolin
