#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_theme_data.h"

namespace ferrolin {
namespace {

// One template for both brightnesses. Text fields take their text colour from the palette, not
// from a `color` here: a sheet colour would also make their placeholder that colour at half
// opacity, too faint to read, in place of the palette's placeholder token. Inputs keep their
// text in place on focus: the 2 px ring takes one pixel from the padding. A drop-down's chevron is the kit's, 16 px and 10 px from the
// end, as the searchable select draws its own. Raised surfaces paint their own shadow
// (a sheet cannot). Push buttons name their text alignment: Qt then lays an icon and its text out
// as one centred group, which its default label does not do right to left (the text went to the
// far edge).
constexpr const char* kTemplate = R"QSS(
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
    background-color: {{surface}};
    border: 1px solid {{input}};
    border-radius: {{radius}}px;
    padding: 6px 10px;
    min-height: 20px;
    selection-background-color: {{selection}};
    selection-color: {{foreground}};
    font-size: {{body.size}}px;
}
QAbstractSpinBox, QComboBox { color: {{foreground}}; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 2px solid {{ring}};
    padding: 5px 9px;
}
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"],
QAbstractSpinBox[error="true"], QComboBox[error="true"] {
    border-color: {{destructive}};
}
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled {
    background-color: {{surfaceSubtle}};
    color: {{foregroundSubtle}};
    border-color: {{border}};
}
QComboBox::drop-down, QDateEdit::drop-down {
    border: none;
    width: 36px;
}
QComboBox::down-arrow, QDateEdit::down-arrow {
    image: url({{chevron}});
    width: 16px;
    height: 16px;
}
QComboBox::down-arrow:disabled, QDateEdit::down-arrow:disabled { image: url({{chevronDisabled}}); }
QComboBox QAbstractItemView {
    background-color: {{surfaceElevated}};
    color: {{foreground}};
    border: 1px solid {{border}};
    selection-background-color: {{surfaceSubtle}};
    selection-color: {{foreground}};
    outline: none;
    padding: 4px;
}
QAbstractItemView[popover="true"] {
    background-color: {{surfaceElevated}};
    color: {{foreground}};
    border: none;
    outline: none;
    font-size: {{body.size}}px;
}
QAbstractItemView[popover="true"]::item {
    padding: 6px 8px;
    border-radius: {{radius}}px;
}
QAbstractItemView[popover="true"]::item:hover, QAbstractItemView[popover="true"]::item:selected {
    background-color: {{surfaceSubtle}};
    color: {{foreground}};
}
QLabel[muted="true"] { color: {{mutedForeground}}; }
QHeaderView { background-color: transparent; border: none; }
QHeaderView::section {
    background-color: transparent;
    color: {{mutedForeground}};
    border: none;
    border-bottom: 1px solid {{border}};
    padding: 6px 8px;
    font-size: {{caption.size}}px;
    font-weight: {{label.weight}};
}
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    border: none;
    width: 18px;
}

QPushButton {
    background-color: {{surface}};
    color: {{foreground}};
    border: 1px solid {{borderStrong}};
    border-radius: {{radius}}px;
    padding: 8px 16px;
    min-height: 20px;
    font-size: {{label.size}}px;
    font-weight: {{label.weight}};
    text-align: center;
}
QPushButton:hover { background-color: {{surfaceSubtle}}; }
QPushButton:pressed { background-color: {{press}}; }
QPushButton:focus { border: 2px solid {{ring}}; padding: 7px 15px; }
QPushButton:disabled { color: {{foregroundSubtle}}; border-color: {{border}}; background-color: {{surface}}; }
QPushButton[variant="primary"] {
    background-color: {{primary}};
    color: {{primaryForeground}};
    border: 1px solid {{primary}};
}
QPushButton[variant="primary"]:hover, QPushButton[variant="primary"]:pressed {
    background-color: {{primaryHover}};
    border-color: {{primaryHover}};
}
QPushButton[variant="primary"]:focus { border: 2px solid {{ring}}; }
QPushButton[variant="primary"]:disabled, QPushButton[variant="destructive"]:disabled {
    background-color: {{surfaceSubtle}};
    color: {{foregroundSubtle}};
    border-color: {{border}};
}
QPushButton[variant="outline"] {
    background-color: transparent;
    border: 1px solid {{borderStrong}};
}
QPushButton[variant="outline"]:hover { background-color: {{hover}}; }
QPushButton[variant="ghost"] {
    background-color: transparent;
    border: 1px solid transparent;
}
QPushButton[variant="ghost"]:hover { background-color: {{surfaceSubtle}}; }
QPushButton[variant="ghost"]:focus { border: 2px solid {{ring}}; }
QPushButton[variant="destructive"] {
    background-color: {{destructive}};
    color: {{primaryForeground}};
    border: 1px solid {{destructive}};
}
QPushButton[variant="destructive"]:focus { border: 2px solid {{ring}}; }

QToolButton[variant="ghost"] {
    background-color: transparent;
    border: 1px solid transparent;
    border-radius: {{radius}}px;
    padding: 0px;
}
QToolButton[variant="ghost"]:hover { background-color: {{surfaceSubtle}}; }
QToolButton[variant="ghost"]:pressed { background-color: {{press}}; }
QToolButton[variant="ghost"][keyboardFocus="true"] { border: 2px solid {{ring}}; }

QToolTip {
    background-color: {{surfaceElevated}};
    color: {{foreground}};
    border: 1px solid {{border}};
    padding: 4px 8px;
    font-size: {{caption.size}}px;
}

QMenu {
    background-color: {{surfaceElevated}};
    color: {{foreground}};
    border: 1px solid {{border}};
    padding: 4px;
}
QMenu::item { padding: 6px 24px 6px 12px; border-radius: {{radius}}px; }
QMenu::item:selected { background-color: {{surfaceSubtle}}; }
QMenu::item:disabled { color: {{foregroundSubtle}}; }
QMenu::separator { height: 1px; background: {{border}}; margin: 4px 0px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }
QScrollBar::handle:vertical { background: {{borderStrong}}; border-radius: 4px; min-height: 24px; margin: 1px; }
QScrollBar::handle:horizontal { background: {{borderStrong}}; border-radius: 4px; min-width: 24px; margin: 1px; }
QScrollBar::handle:hover { background: {{mutedForeground}}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QCalendarWidget QWidget#qt_calendar_navigationbar {
    background-color: {{surfaceSubtle}};
    border-top-left-radius: {{dialogRadius}}px;
    border-top-right-radius: {{dialogRadius}}px;
}
QCalendarWidget QToolButton {
    color: {{foreground}};
    background-color: transparent;
    border: none;
    border-radius: {{radius}}px;
    padding: 4px 8px;
    font-size: {{label.size}}px;
    font-weight: {{label.weight}};
}
QCalendarWidget QToolButton:hover { background-color: {{hover}}; }
/* The month menu's chevron sits in the padding at the end of the month's name, clear of it;
   the end follows the reading direction and padding does not, so both sides have it. */
QCalendarWidget QToolButton#qt_calendar_monthbutton { padding-left: 22px; padding-right: 22px; }
QCalendarWidget QToolButton#qt_calendar_monthbutton::menu-indicator {
    subcontrol-origin: padding;
    subcontrol-position: right center;
    width: 10px;
    height: 10px;
    right: 6px;
}
QCalendarWidget QAbstractItemView {
    background-color: {{surfaceElevated}};
    color: {{foreground}};
    selection-background-color: {{primary}};
    selection-color: {{primaryForeground}};
    outline: none;
    font-size: {{body.size}}px;
}
QCalendarWidget QAbstractItemView:disabled { color: {{foregroundSubtle}}; }
QCalendarWidget QSpinBox { padding: 2px 6px; }

QDialog { background-color: {{surfaceElevated}}; color: {{foreground}}; }
)QSS";

QString cssColor(const QColor& color)
{
    if (color.alpha() == 255) {
        return color.name(QColor::HexRgb);
    }
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// A folder of this process alone (made 0700 under a random name, removed at exit), for files
// that must have a path: a fixed name in the shared temporary folder could be planted by anyone
// beforehand, a FIFO there blocking the first read. Empty when none can be made.
QString privateImageFolder()
{
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("ferrolin-XXXXXX")));
    return folder.isValid() ? folder.path() : QString();
}

// Style sheets draw a drop-down's arrow only from an image file, so the kit's chevron is written
// once per colour (and at twice the size for dense screens) into the process's private folder.
// Files it wrote itself are the only ones read back. Empty when it cannot be written.
QString chevronImage(const QColor& color)
{
    static QHash<QRgb, QString> written;
    if (const auto found = written.constFind(color.rgba()); found != written.cend()) {
        return *found;
    }
    const QString folder = privateImageFolder();
    if (folder.isEmpty()) {
        return {};
    }
    const QString base = QDir(folder).filePath(QStringLiteral("chevron-%1").arg(color.rgba(), 8, 16, QLatin1Char('0')));
    for (const int scale : {1, 2}) {
        QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            AppIcon::paint(painter, QRectF(image.rect()), AppIconRole::chevronDown, color);
        }
        const QString path = base + (scale == 1 ? QString() : QStringLiteral("@2x")) + QStringLiteral(".png");
        if (!image.save(path, "PNG")) {
            return {};
        }
    }
    const QString path = base + QStringLiteral(".png");
    written.insert(color.rgba(), path);
    return path;
}

}  // namespace

QString appStyleSheet(const AppThemeData& theme)
{
    QString sheet = QString::fromUtf8(kTemplate);
    auto fill = [&sheet](const QString& name, const QString& value) {
        sheet.replace(QStringLiteral("{{%1}}").arg(name), value);
    };
    for (const auto& [name, color] : namedTokens(theme.tokens)) {
        fill(name, cssColor(color));
    }
    fill(QStringLiteral("selection"), cssColor(theme.colorScheme.selection));
    fill(QStringLiteral("hover"), cssColor(withAlpha(theme.tokens.primary, 0.06)));
    fill(QStringLiteral("press"), cssColor(withAlpha(theme.tokens.primary, 0.08)));
    for (auto it = theme.textTheme.custom.cbegin(); it != theme.textTheme.custom.cend(); ++it) {
        fill(it.key() + QStringLiteral(".size"), QString::number(it.value().font.pixelSize()));
        fill(it.key() + QStringLiteral(".weight"), QString::number(static_cast<int>(it.value().font.weight())));
    }
    fill(QStringLiteral("chevronDisabled"), chevronImage(theme.tokens.foregroundSubtle));
    fill(QStringLiteral("chevron"), chevronImage(theme.tokens.mutedForeground));
    fill(QStringLiteral("radius"), QString::number(theme.radius));
    fill(QStringLiteral("dialogRadius"), QString::number(kRadiusDialog));
    return sheet;
}

}  // namespace ferrolin
