#include "app/start_failure_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "data/local_db/database_unavailable_error.h"
#include "utils/localization.h"

namespace ferrolin {

std::optional<LocalizationKeys> startFailureReason(const std::exception_ptr& failure)
{
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseUnavailableError& error) {
        switch (error.fault()) {
        case DatabaseFault::diskFull:
            return LocalizationKeys::appStartFailedDiskFull;
        case DatabaseFault::notWritable:
            return LocalizationKeys::appStartFailedNotWritable;
        case DatabaseFault::unreadable:
            return LocalizationKeys::appStartFailedUnreadable;
        case DatabaseFault::newerVersion:
            return LocalizationKeys::appStartFailedNewerVersion;
        case DatabaseFault::other:
            break;
        }
    } catch (...) { }
    return std::nullopt;
}

QWidget* startFailurePage(const Localization& localization, const std::exception_ptr& failure)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("start-failure-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addStretch(1);
    const auto addLine = [page, column](const QString& text, const QString& name) {
        auto* line = new QLabel(text, page);
        line->setObjectName(name);
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        column->addWidget(line);
    };
    // The reason first: it is what the user can act on.
    if (const std::optional<LocalizationKeys> reason = startFailureReason(failure)) {
        addLine(localization.tr(*reason), QStringLiteral("start-failure-reason"));
    }
    addLine(localization.tr(LocalizationKeys::appStartFailed), QStringLiteral("start-failure"));
    column->addStretch(1);
    return page;
}

}  // namespace ferrolin
