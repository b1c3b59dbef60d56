#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "state/connections/connection_form_controller.h"
#include "utils/localization_keys.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ferrolin {

class AsyncView;
class ConnectedAccountList;
class ConnectionField;
struct ScreenContext;

struct ConnectionFormTexts {
    LocalizationKeys bulkTitle;
    LocalizationKeys storeName;
    LocalizationKeys removeMessage;
};

// What both store forms show around their add-account card: the account header, the connected
// accounts, the bulk import card; and how they run actions: one at a time through the form's
// controller, its notice as a toast, and the screen closed after a save or import when asked.
class ConnectionFormView : public QWidget {
    Q_OBJECT
public:
    ~ConnectionFormView() override;

    [[nodiscard]] ConnectionFormController& controller() const { return *controller_; }
    [[nodiscard]] ConnectedAccountList* accountList() const { return list_; }

protected:
    // Takes the controller. `onSuccess` (may be empty) runs after a save or an import succeeded.
    ConnectionFormView(const ScreenContext& context, ConnectionFormController* controller, ConnectionFormTexts texts,
                       std::function<void()> onSuccess, QWidget* parent);

    // The add-account card, below the bulk card; called once by the subclass's constructor.
    void setAddCard(QWidget* card);
    // A field of the form, its paste going through the scope's clipboard.
    [[nodiscard]] ConnectionField* field(QString label, QString placeholder, int minLines = 1, int maxLines = 1,
                                         QWidget* trailing = nullptr);
    // The full-width test-and-save button that follows the busy flag.
    [[nodiscard]] QPushButton* submitButton(std::function<void()> onPressed);
    // A ghost button that fills `target` from a picked key file (only `extension`, when given).
    [[nodiscard]] QPushButton* keyFileButton(ConnectionField*& target, std::optional<std::string> extension);
    // Runs one action of the form, shows its notice and runs onSuccess after a success that
    // `closesOnSuccess`. Gives the notice; none when the page went meanwhile.
    [[nodiscard]] QCoro::Task<std::optional<ConnectionNotice>>
    perform(QCoro::Task<std::optional<ConnectionNotice>> action, bool closesOnSuccess);
    void showNotice(const ConnectionNotice& notice);

    const ScreenContext& context_;

private:
    void render();
    [[nodiscard]] QCoro::Task<> confirmAndRemove(AppConnection account);
    [[nodiscard]] QCoro::Task<> fillFromKeyFile(QPointer<ConnectionField> target, std::optional<std::string> extension);
    [[nodiscard]] static QCoro::Task<> keepNotice(QCoro::Task<std::optional<ConnectionNotice>> action,
                                                  std::optional<ConnectionNotice>& notice);

    ConnectionFormController* controller_;
    ConnectionFormTexts texts_;
    std::function<void()> onSuccess_;
    QVBoxLayout* column_;
    QLabel* title_;
    QWidget* countHolder_;
    ConnectedAccountList* list_;
    std::vector<QPushButton*> busyButtons_;
    std::vector<std::pair<QPushButton*, LocalizationKeys>> submitButtons_;
};

}  // namespace ferrolin
