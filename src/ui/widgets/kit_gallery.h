#pragma once

#include <QWidget>

class QVBoxLayout;

namespace ferrolin {

// Every kit component in one scrollable-free column, for reviewers and screenshots; the
// application never shows it. Its sample texts are fixed English, like test data. It builds its
// content again when the theme changes, so one gallery can be grabbed in both brightnesses.
class KitGallery : public QWidget {
    Q_OBJECT
public:
    explicit KitGallery(QWidget* parent = nullptr);

private:
    void rebuild();

    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

}  // namespace ferrolin
