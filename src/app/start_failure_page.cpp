/*
 * Turns a start-up failure into a localized reason and builds the page the window shows instead of
 * the interface. startFailureReason rethrows the stored exception to sort database faults and
 * data-folder lock faults into message keys. startFailurePage calls it and lays out, in a centred
 * column, an icon, a title, the reason when one is known, a general message, the folder when one
 * applies, and the buttons. It fills in default actions where none are given.
 */
#include "app/start_failure_page.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/data_folder_lock_error.h"
#include "data/local_db/database_unavailable_error.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/flow_layout.h"
#include "utils/localization.h"

namespace ferrolin {

std::optional<LocalizationKeys> startFailureReason(const std::exception_ptr& failure)
{
    // A null exception pointer has no reason, and rethrowing a null pointer is undefined
    // behaviour.
    if (!failure) {
        return std::nullopt;
    }
    // Rethrowing is how the stored exception's type is inspected; each catch handles one error
    // class.
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseUnavailableError& error) {
        switch (error.fault()) {
        case DatabaseFault::diskFull:
            return LocalizationKeys::appStartFailedDiskFull;
        case DatabaseFault::notWritable:
            return LocalizationKeys::appStartFailedNotWritable;
        case DatabaseFault::locked:
            return LocalizationKeys::appStartFailedLocked;
        case DatabaseFault::unreadable:
            return LocalizationKeys::appStartFailedUnreadable;
        case DatabaseFault::newerVersion:
            return LocalizationKeys::appStartFailedNewerVersion;
        case DatabaseFault::other:
            // other leaves the switch and falls through to the final nullopt, so a general
            // database fault shows no reason.
            break;
        }
    } catch (const DataFolderLockError& error) {
        switch (error.fault()) {
        case DataFolderLockFault::diskFull:
            return LocalizationKeys::appStartFailedDiskFull;
        case DataFolderLockFault::notWritable:
            return LocalizationKeys::appStartFailedNotWritable;
        case DataFolderLockFault::heldByUnansweringCopy:
            return LocalizationKeys::appAlreadyRunningNotAnswering;
        case DataFolderLockFault::other:
            // Every lock fault has a reason: other gets a general lock message rather than none.
            return LocalizationKeys::appStartFailedLock;
        }
    } catch (...) { }
    return std::nullopt;
}

QWidget* startFailurePage(const Localization& localization, const std::exception_ptr& failure,
                          const QString& dataFolder, StartFailureActions actions)
{
    // Missing actions get defaults, so both buttons always have something to call.
    if (!actions.openFolder) {
        actions.openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    }
    if (!actions.quit) {
        actions.quit = [] { QCoreApplication::quit(); };
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("start-failure-page"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(32, 32, 32, 32);
    // The stretches above and below keep the block vertically centred.
    outer->addStretch(1);
    auto* block = new QWidget;
    outer->addWidget(new AppPageConstraints(block, true, false));
    outer->addStretch(1);
    QVBoxLayout* column = appColumn(block);

    // Each line is centred, wraps, and gets an object name so it can be found by that name.
    const auto addLine = [column](const QString& text, const QString& name, AppTextRole role) {
        QLabel* line = styledLabel(text, std::move(role));
        line->setObjectName(name);
        line->setAlignment(Qt::AlignHCenter);
        line->setWordWrap(true);
        column->addWidget(line);
        return line;
    };
    column->addWidget(new AppIconView(AppIconRole::error, 40, tokenColor(&AppColorTokens::destructive)), 0,
                      Qt::AlignHCenter);
    column->addSpacing(16);
    addLine(localization.tr(LocalizationKeys::appStartFailedTitle), QStringLiteral("start-failure-title"),
            AppTextRole{&AppTypography::sectionTitle});
    column->addSpacing(8);
    const AppTextRole muted{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)};
    // The reason first: it is what the user can act on.
    const std::optional<LocalizationKeys> reason = startFailureReason(failure);
    // With no reason, only the general message is shown, and neither the folder nor the open
    // button appears.
    if (reason) {
        addLine(localization.tr(*reason), QStringLiteral("start-failure-reason"), AppTextRole{&AppTypography::body});
        column->addSpacing(4);
    }
    addLine(localization.tr(LocalizationKeys::appStartFailed), QStringLiteral("start-failure"), muted);

    // The folder appears only when the reason is known and a folder path was given; this one flag
    // controls both the path and the open button.
    const bool showFolder = reason.has_value() && !dataFolder.isEmpty();
    if (showFolder) {
        column->addSpacing(16);
        addLine(localization.tr(LocalizationKeys::appDataFolder), QStringLiteral("start-failure-folder-caption"),
                AppTextRole{&AppTypography::label});
        // A path reads left to right inside right-to-left text too.
        QLabel* path = addLine(QChar(0x2068) + QDir::toNativeSeparators(dataFolder) + QChar(0x2069),
                               QStringLiteral("start-failure-folder"), AppTextRole{&AppTypography::code});
        // The path can be selected with the mouse for copying, but it cannot be edited.
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    column->addSpacing(24);
    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("start-failure-buttons"));
    auto* flow = new FlowLayout(buttons);
    flow->setRowAlignment(Qt::AlignHCenter);
    if (showFolder) {
        // The lambda captures the action and the folder by value, so it needs neither the actions
        // struct nor the caller's string once the page is built.
        QPushButton* open = appButton(localization.tr(LocalizationKeys::appOpenFolder), AppButtonVariant::outline,
                                      [openFolder = actions.openFolder, dataFolder] { openFolder(dataFolder); });
        open->setObjectName(QStringLiteral("start-failure-open-folder"));
        flow->addWidget(open);
    }
    // Quit is added after the open button, and it is the only button when no folder is shown.
    QPushButton* quit = appButton(localization.tr(LocalizationKeys::appQuit), AppButtonVariant::primary,
                                  [quit = actions.quit] { quit(); });
    quit->setObjectName(QStringLiteral("start-failure-quit"));
    flow->addWidget(quit);
    column->addWidget(buttons);
    // The page is made without a parent, so the caller must give it one or delete it.
    return page;
}

}  // namespace ferrolin
