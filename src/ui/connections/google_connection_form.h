#pragma once

#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "ui/connections/connection_form_view.h"

namespace ferrolin {

class GoogleConnectionFormController;
class GooglePackageManagerCard;

// The Google Play tab: the shared form parts, a package card under each account, and the card
// that adds an account from its service-account key with the package names to start with.
class GoogleConnectionForm : public ConnectionFormView {
    Q_OBJECT
public:
    GoogleConnectionForm(const ScreenContext& context, std::function<void()> onSuccess, QWidget* parent = nullptr);

    [[nodiscard]] ConnectionField* labelField() const { return label_; }
    [[nodiscard]] ConnectionField* keyField() const { return key_; }
    [[nodiscard]] ConnectionField* packageField() const { return package_; }
    [[nodiscard]] const std::vector<std::string>& packages() const { return packages_; }
    // The package names of a form this one replaces (the same tab built in another language).
    void setPackages(std::vector<std::string> packages);
    // The package card shown under the account; null for an account not listed.
    [[nodiscard]] GooglePackageManagerCard* packageCard(const std::string& accountId) const;

    void addPackage();
    void removePackage(const std::string& name);
    [[nodiscard]] QCoro::Task<> submit();

private:
    [[nodiscard]] QWidget* cardFor(const AppConnection& account);
    void renderPackages();

    GoogleConnectionFormController* google_;
    ConnectionField* label_ = nullptr;
    ConnectionField* key_ = nullptr;
    ConnectionField* package_ = nullptr;
    QWidget* chips_ = nullptr;
    std::vector<std::string> packages_;
    std::map<std::string, QPointer<GooglePackageManagerCard>> cards_;
};

}  // namespace ferrolin
