#pragma once

#include <QWidget>
#include <memory>

class QVBoxLayout;

namespace ferrolin {

class Localization;
class ProgressService;
class Sleeper;
class SystemClock;

// Every kit component in one scrollable-free column, for reviewers and screenshots; the
// application never shows it. Its sample texts are fixed English, like test data. It builds its
// content again when the theme changes, so one gallery can be grabbed in both brightnesses.
class KitGallery : public QWidget {
    Q_OBJECT
public:
    // The kit's own texts (tooltips, operation states) come from `localization`, which must
    // outlive the gallery.
    explicit KitGallery(const Localization& localization, QWidget* parent = nullptr);
    ~KitGallery() override;

private:
    void rebuild();

    const Localization& localization_;
    std::unique_ptr<SystemClock> clock_;
    std::unique_ptr<Sleeper> sleeper_;
    std::unique_ptr<ProgressService> progress_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

}  // namespace ferrolin
