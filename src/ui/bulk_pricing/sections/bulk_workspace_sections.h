#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logic/bulk_pricing/bulk_pricing_rows.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ferrolin {

class Localization;

// The template buttons: side by side at the end of the row, stacked full width below 700 px.
// A button without an action is disabled, and both are while the workspace is busy.
class BulkHeader : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> exportTemplate;
        std::function<void()> importTemplate;
    };

    BulkHeader(const Localization& localization, Actions actions, QWidget* parent = nullptr);

    void present(bool busy, bool canExport);

    [[nodiscard]] bool isStacked() const { return stacked_; }
    [[nodiscard]] QPushButton* exportButton() const { return export_; }
    [[nodiscard]] QPushButton* importButton() const { return import_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    Actions actions_;
    QBoxLayout* layout_;
    QPushButton* export_;
    QPushButton* import_;
    bool stacked_ = false;
    bool arranged_ = false;
};

// Which products the rows come from: the scope buttons, then the app select, the account select
// or a caption.
class ExportPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(BulkExportScope)> scopeChanged;
        std::function<void(const std::string&)> appChanged;
        std::function<void(const std::string&)> accountChanged;
    };

    ExportPanel(const Localization& localization, Actions actions, QWidget* parent = nullptr);

    void present(BulkExportScope scope, const std::vector<AppCatalogEntry>& apps,
                 const std::vector<AppConnection>& accounts, const BulkSelections& selections);

    [[nodiscard]] QPushButton* scopeButton(BulkExportScope scope) const;
    [[nodiscard]] QComboBox* appSelect() const { return apps_; }
    [[nodiscard]] QComboBox* accountSelect() const { return accounts_; }
    [[nodiscard]] QLabel* allAccountsCaption() const { return caption_; }

private:
    const Localization& localization_;
    Actions actions_;
    QVBoxLayout* buttonsHolder_;
    std::vector<QPushButton*> scopeButtons_;
    std::optional<BulkExportScope> shownScope_;
    QComboBox* apps_;
    QComboBox* accounts_;
    QLabel* caption_;
};

// The first six warnings and a count of the others.
class WarningPanel : public QWidget {
    Q_OBJECT
public:
    explicit WarningPanel(const Localization& localization, QWidget* parent = nullptr);

    void present(const std::vector<std::string>& warnings);

    [[nodiscard]] std::vector<QLabel*> lines() const;

private:
    const Localization& localization_;
    QVBoxLayout* lines_;
    std::vector<std::string> shown_;
};

}  // namespace ferrolin
