#include "ui/design_system/app_theme.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "ui/design_system/app_proxy_style.h"
#include "ui/design_system/system_appearance.h"

namespace ferrolin {

namespace {

// Qt restyles in place when one application sheet replaces another, and that pass visits each
// widget once for itself and again for every ancestor it has: on the pages' deep trees about
// eighteen polishes and layout invalidations per widget, seconds with a few tabs built, while the
// window painted nothing. Taking the old sheet off and setting the new one visits each widget
// twice in all; nothing paints in between, both happen before the event loop runs again.
void replaceStyleSheet(QApplication& application, const QString& sheet)
{
    if (application.styleSheet() == sheet) {
        return;
    }
    if (!application.styleSheet().isEmpty()) {
        application.setStyleSheet(QString());
    }
    application.setStyleSheet(sheet);
}

// Qt's style-sheet styles share one cache of the rules each widget gets; an entry leaves it when
// its widget is destroyed, and the cache itself goes with the last of those styles. Taking the
// application's sheet off unpolishes widget by widget, and a scroll area unpolished after its bars
// asks the going style about them again, so they stay marked as styled by a sheet. With no other
// sheet style left, the next sheet starts a new cache that never hears of those bars going: an
// in-place restyle of the application then walked widgets long deleted, and a widget born later at
// a dead one's address could be given its rules. A widget with a sheet of its own, never shown,
// keeps one such style, and so the one cache, alive for as long as the application.
void keepStyleSheetCacheAlive()
{
    static QPointer<QWidget> holder;
    if (!holder.isNull()) {
        return;
    }
    holder = new QWidget;
    holder->setObjectName(QStringLiteral("style-sheet-cache-holder"));
    holder->setStyleSheet(QStringLiteral("QWidget#style-sheet-cache-holder {}"));
    // Deleted as the application starts to close, while a widget still can be.
    qAddPostRoutine([] { delete holder.data(); });
}

quint64 themeRevision = 0;

}  // namespace

AppTheme& AppTheme::instance()
{
    static AppTheme* theme = new AppTheme(createSystemAppearance(), qApp);
    return *theme;
}

quint64 AppTheme::revision()
{
    return themeRevision;
}

AppTheme::AppTheme(std::unique_ptr<SystemAppearance> appearance, QObject* parent)
    : QObject(parent)
    , appearance_(std::move(appearance))
    , data_(buildAppTheme(AppBrightness::light))
    , material_(buildMaterialTheme(data_))
{ }

AppTheme::~AppTheme() = default;

void AppTheme::setMode(ThemeMode mode)
{
    mode_ = mode;
    resolve(!applied_);
}

void AppTheme::setSystemAppearance(std::unique_ptr<SystemAppearance> appearance)
{
    appearance_ = std::move(appearance);
    if (applied_) {
        resolve(false);
    }
}

void AppTheme::resolve(bool force)
{
    AppBrightness brightness = AppBrightness::light;
    switch (mode_) {
    case ThemeMode::light:
        brightness = AppBrightness::light;
        break;
    case ThemeMode::dark:
        brightness = AppBrightness::dark;
        break;
    case ThemeMode::system:
        brightness = appearance_ ? appearance_->brightness() : AppBrightness::light;
        break;
    }
    const bool changed = brightness != data_.brightness;
    if (!changed && !force) {
        return;
    }
    data_ = buildAppTheme(brightness);
    material_ = buildMaterialTheme(data_);
    applyToApplication();
    applied_ = true;
    if (changed) {
        ++themeRevision;
        emit themeChanged();
    }
}

void AppTheme::applyToApplication() const
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        return;
    }
    // With a sheet set, QApplication::style() is the sheet's wrapper, so the installed style is
    // remembered instead; the application deletes it if someone replaces it.
    static QPointer<AppProxyStyle> installed;
    if (installed.isNull()) {
        installed = new AppProxyStyle;
        QApplication::setStyle(installed);
    }
    keepStyleSheetCacheAlive();
    QApplication::setFont(data_.textTheme.p.font);
    QApplication::setPalette(material_.palette);
    replaceStyleSheet(*application, material_.styleSheet);
}

AppTextStyle AppTheme::appDisplay() const
{
    return AppTypography::display(data_.tokens);
}

AppTextStyle AppTheme::appPageTitle() const
{
    return AppTypography::pageTitle(data_.tokens);
}

AppTextStyle AppTheme::appSectionTitle() const
{
    return AppTypography::sectionTitle(data_.tokens);
}

AppTextStyle AppTheme::appCardTitle() const
{
    return AppTypography::cardTitle(data_.tokens);
}

AppTextStyle AppTheme::appBody() const
{
    return AppTypography::body(data_.tokens);
}

AppTextStyle AppTheme::appBodyStrong() const
{
    return AppTypography::bodyStrong(data_.tokens);
}

AppTextStyle AppTheme::appLabel() const
{
    return AppTypography::label(data_.tokens);
}

AppTextStyle AppTheme::appCaption() const
{
    return AppTypography::caption(data_.tokens);
}

AppTextStyle AppTheme::appNumeric() const
{
    return AppTypography::numeric(data_.tokens);
}

AppTextStyle AppTheme::appNumericLarge() const
{
    return AppTypography::numericLarge(data_.tokens);
}

AppTextStyle AppTheme::appCode() const
{
    return AppTypography::code(data_.tokens);
}

}  // namespace ferrolin
