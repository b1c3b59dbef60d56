#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "logic/pricing_editor/intro_offer_rules.h"

class QLabel;
class QListView;
class QPainter;

// The territory list of the editor's introductory-offer mode and its offer cells.

namespace ferrolin {

template <typename T>
class AsyncListModel;
class Localization;

// Where a list of the live offers stands: loading, failed (with the sanitised error's code) or
// with data.
enum class IntroOffersState { loading, failed, data };

// How one offer cell reads: the invitation to set an offer, or the price with its caption.
struct IntroOfferCellDisplay {
    QString price{};  // empty for the invitation
    QString placeholder{};
    QString caption{};
    bool newOffer = false;
    bool changed = false;
    bool tappable = false;
};

[[nodiscard]] IntroOfferCellDisplay introOfferCellDisplay(const IntroOfferPriceCell& cell,
                                                          const Localization& localization);

// Paints an offer cell into `area`: the price (primary for a new offer, success when changed)
// with an add or edit mark and a caption below, or the invitation with an add mark.
void paintIntroOfferCell(QPainter& painter, const QRect& area, const IntroOfferCellDisplay& display);

// One territory's offer price as a widget; a tap (or Enter or Space) is reported only when the
// territory has a ladder.
class IntroOfferPriceCellWidget : public QWidget {
    Q_OBJECT
public:
    IntroOfferPriceCellWidget(const Localization& localization, QWidget* parent = nullptr);

    void present(const IntroOfferPriceCell& cell);
    [[nodiscard]] const IntroOfferCellDisplay& display() const { return display_; }

    [[nodiscard]] QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const Localization& localization_;
    IntroOfferCellDisplay display_;
};

struct IntroTerritoryListView {
    IntroOffersState state = IntroOffersState::loading;
    std::string errorCode{};
    std::vector<IntroTerritoryRow> rows{};

    bool operator==(const IntroTerritoryListView&) const = default;
};

// The territories of the offer's plan: a header, then per territory the flag, name, codes and
// status, and the offer cell. A spinner while the offers load, the failure in their place.
class IntroTerritoryList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;
    static constexpr int kCellWidth = 200;

    IntroTerritoryList(const Localization& localization, QWidget* parent = nullptr);
    ~IntroTerritoryList() override;

    void present(const IntroTerritoryListView& view);

    [[nodiscard]] QWidget* spinner() const { return spinner_; }
    [[nodiscard]] QLabel* failure() const { return failure_; }
    [[nodiscard]] QWidget* header() const { return header_; }
    [[nodiscard]] QListView* list() const { return list_; }
    [[nodiscard]] const std::vector<IntroTerritoryRow>& rows() const { return view_.rows; }

    // Whether `x` in a row of `width` lies on the offer cell; a right-to-left row is mirrored.
    [[nodiscard]] static bool onCell(int x, int width, Qt::LayoutDirection direction = Qt::LeftToRight);
    // The offer cell of a row of rectangle `row`; mirrored right to left.
    [[nodiscard]] static QRect cellRect(const QRect& row, Qt::LayoutDirection direction = Qt::LeftToRight);
    // What a click on row `index` at `x` does: a tap on a tappable cell is reported.
    void activate(int index, int x);

signals:
    void cellTapped(const QString& iso3);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Localization& localization_;
    IntroTerritoryListView view_;
    QWidget* spinner_;
    QLabel* failure_;
    QWidget* header_;
    QListView* list_;
    std::unique_ptr<AsyncListModel<IntroTerritoryRow>> model_;
};

}  // namespace ferrolin
