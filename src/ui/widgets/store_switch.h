#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

#include "models/pricing_enums.h"

class QLabel;

namespace ferrolin {

class Localization;

// One segment of the store switch: the store's mark and name, drawn chosen or not.
class StoreSwitchSegment : public QAbstractButton {
    Q_OBJECT
public:
    StoreSwitchSegment(StorePlatform platform, const QString& label, QWidget* parent = nullptr);

    [[nodiscard]] StorePlatform platform() const { return platform_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StorePlatform platform_;
};

// The one switch between the App Store and Google Play that every screen with both stores shows
// (the apps list, connections, bulk pricing, competitor analysis): two equal segments with the
// stores' marks, the chosen one tinted. A choice reports the store unless the switch is busy or the
// store is unavailable; present() shows a choice without reporting it. Each segment is named
// `<namePrefix>apple` and `<namePrefix>google` for tests.
class StoreSwitch : public QWidget {
    Q_OBJECT
public:
    StoreSwitch(const Localization& localization, const QString& namePrefix,
                std::function<void(StorePlatform)> onChanged, QWidget* parent = nullptr);

    void present(StorePlatform platform, bool busy = false);
    // An unavailable store stays visible but dimmed and cannot be chosen; a line under the switch
    // gives its name with `note` (why), so that a narrow segment cuts nothing.
    void setUnavailable(StorePlatform platform, const QString& note);
    [[nodiscard]] QLabel* note() const { return note_; }

    [[nodiscard]] StorePlatform platform() const { return platform_; }
    [[nodiscard]] StoreSwitchSegment* segment(StorePlatform platform) const;

private:
    std::function<void(StorePlatform)> onChanged_;
    StoreSwitchSegment* apple_;
    StoreSwitchSegment* google_;
    QLabel* note_ = nullptr;
    StorePlatform platform_ = StorePlatform::apple;
    bool busy_ = false;
};

}  // namespace ferrolin
