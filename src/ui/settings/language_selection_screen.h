#pragma once

#include <QWidget>
#include <vector>

#include "ui/screen_context.h"

class QLineEdit;
class QVBoxLayout;

namespace ferrolin {

class AppSurface;

// The interface language: the 38 languages by their own names and flags, searchable by their own
// name, their name in English or in the interface's language, or their tag, the current one
// marked; a search that finds none says so. While the search has focus, Escape clears it; once it
// is empty, Escape goes back as it does from anywhere on the page. A choice is stored in the
// preferences; the root view switches the interface to what is stored, and the page stays open.
class LanguageSelectionScreen : public QWidget {
    Q_OBJECT
public:
    // The context must outlive the screen.
    explicit LanguageSelectionScreen(const ScreenContext& context, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    // The tiles shown for the current search, in list order.
    [[nodiscard]] std::vector<AppSurface*> shownTiles() const;
    // What a search that finds no language shows; null while any is shown.
    [[nodiscard]] QWidget* noResults() const { return noResults_; }
    // Stores the option at `index` of languageOptions().
    void choose(std::size_t index);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Says the language changed once the chosen locale is applied.
    void confirmLanguageChange(const QString& chosen);
    void buildPage();
    void showTiles();

    const ScreenContext& context_;
    QWidget* page_ = nullptr;
    QLineEdit* search_ = nullptr;
    QVBoxLayout* tiles_ = nullptr;
    QWidget* noResults_ = nullptr;
};

}  // namespace ferrolin
