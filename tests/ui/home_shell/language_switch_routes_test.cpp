#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "support/shipped_texts.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/shown_texts.h"
#include "ui/home_shell/route_pages_fixture.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// A text with named placeholders as a pattern its filled forms match; none for ICU messages
// (plurals, selects) and for texts whose fixed words are too few to tell apart from data.
std::optional<QRegularExpression> filledPattern(const QString& text)
{
    if (text.contains(QStringLiteral(", plural")) || text.contains(QStringLiteral(", select"))) {
        return std::nullopt;
    }
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    const QStringList words = text.split(placeholder);
    qsizetype fixed = 0;
    QStringList escaped;
    for (const QString& part : words) {
        fixed += part.trimmed().size();
        escaped << QRegularExpression::escape(part);
    }
    if (fixed < 8) {
        return std::nullopt;
    }
    return QRegularExpression(QStringLiteral("^") + escaped.join(QStringLiteral("(.+)")) + QStringLiteral("$"),
                              QRegularExpression::DotMatchesEverythingOption);
}

// What a page still drawn in `from` shows after a switch to `to`: the texts of `from` that read
// differently in `to` and that no text of `to` reads, whole or with their placeholders filled.
class StaleTexts {
public:
    StaleTexts(const QString& from, const QString& to)
    {
        const QHash<QString, QString> before = test::shippedTexts(from);
        const QHash<QString, QString> after = test::shippedTexts(to);
        QSet<QString> afterValues;
        for (const QString& value : after) {
            afterValues.insert(value);
        }
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QString& old = *it;
            const QString current = after.value(it.key(), old);
            if (old.trimmed().isEmpty() || current == old || afterValues.contains(old)) {
                continue;
            }
            if (!old.contains(QLatin1Char('{'))) {
                whole_.insert(old, it.key());
            } else if (const auto pattern = filledPattern(old)) {
                filled_.push_back({it.key(), *pattern, filledPattern(current)});
            }
        }
    }

    [[nodiscard]] qsizetype size() const { return whole_.size() + static_cast<qsizetype>(filled_.size()); }

    // The key of the old text `shown` reads, or an empty text.
    [[nodiscard]] QString keyOf(const QString& shown) const
    {
        if (const auto found = whole_.find(shown); found != whole_.end()) {
            return *found;
        }
        for (const Filled& text : filled_) {
            if (text.old.match(shown).hasMatch() && !(text.current && text.current->match(shown).hasMatch())) {
                return text.key;
            }
        }
        return {};
    }

private:
    struct Filled {
        QString key;
        QRegularExpression old;
        std::optional<QRegularExpression> current;
    };
    QHash<QString, QString> whole_;
    std::vector<Filled> filled_;
};

// Every text the page shows: labels, buttons, field hints, tab and list items, window titles.
// The fields the user can type into, by name, for checking that what was typed stays. An item
// view's editor is left out: what is typed there goes to the view's model as it is typed.
std::vector<QLineEdit*> typableFields(const QWidget& page)
{
    std::vector<QLineEdit*> fields;
    QSet<QString> names;
    QSet<QString> repeated;
    for (QLineEdit* field : page.findChildren<QLineEdit*>()) {
        const QString name = field->objectName();
        if (!name.isEmpty() && names.contains(name)) {
            repeated.insert(name);
        }
        names.insert(name);
    }
    for (QLineEdit* field : page.findChildren<QLineEdit*>()) {
        const QString name = field->objectName();
        const bool itemEditor = field->parentWidget() != nullptr
            && qobject_cast<QAbstractItemView*>(field->parentWidget()->parentWidget()) != nullptr;
        if (!name.isEmpty() && !repeated.contains(name) && !itemEditor && field->isVisibleTo(&page)
            && field->isEnabled() && !field->isReadOnly() && field->text().isEmpty()) {
            fields.push_back(field);
        }
    }
    return fields;
}

// Every route and tab, as the application opens them.
class LanguageSwitchRoutes : public test::RoutePagesTest { };

using test::RouteCase;

// Pages built before a language switch kept the words they were built with until the application
// started again; what the user typed into them stays through the redraw.
TEST_F(LanguageSwitchRoutes, EveryRouteAndTabRedrawsInTheNewLanguage)
{
    const QString english = Localization::fallbackLocale();
    const QString german = QStringLiteral("de-DE");
    const QString arabic = QStringLiteral("ar-SA");
    const StaleTexts englishInGerman(english, german);
    const StaleTexts germanInArabic(german, arabic);
    ASSERT_GT(englishInGerman.size(), 100);
    const std::vector<RouteCase> routes = everyRoute();
    ASSERT_EQ(routes.size(), Routes::application().routes().size() + 1 + std::size(kHomeTabs));
    const auto check = [&](const RouteCase& route) {
        SCOPED_TRACE(route.label());
        QWidget& page = open(route, 1000);
        const QPointer<QWidget> alive(&page);
        // The page shows English words before the switch: the check below has something to find.
        const QStringList before = test::shownTexts(page);
        EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&englishInGerman](const QString& text) {
            return !englishInGerman.keyOf(text).isEmpty();
        }));
        QStringList typed;
        for (QLineEdit* field : typableFields(page)) {
            typed << field->objectName();
            QTest::keyClicks(field, QStringLiteral("42"));
        }
        settle();

        for (const auto& [to, stale] : {std::pair{german, &englishInGerman}, std::pair{arabic, &germanInArabic}}) {
            SCOPED_TRACE(to.toStdString());
            ASSERT_TRUE(texts_.setLocale(to));
            settle();
            ASSERT_FALSE(alive.isNull());
            for (const QString& text : test::shownTexts(page)) {
                const QString key = stale->keyOf(text);
                EXPECT_TRUE(key.isEmpty()) << key.toStdString() << ": " << text.toStdString();
            }
            for (const QString& name : typed) {
                const auto* now = page.findChild<QLineEdit*>(name);
                ASSERT_NE(now, nullptr) << name.toStdString();
                EXPECT_EQ(now->text(), QStringLiteral("42")) << name.toStdString();
            }
        }
    };
    for (const RouteCase& route : routes) {
        check(route);
        ASSERT_TRUE(texts_.setLocale(english));
        navigator_.reset();
        settle();
    }
}

// A few pages after a switch, to look at: German and Arabic, both widths, both themes.
TEST_F(LanguageSwitchRoutes, ScreenshotsAfterASwitch)
{
    const std::vector<std::pair<RouteCase, QString>> pages{
        {{.name = kStrategyEditorRoute, .arguments = {{kStrategyIdArgument, QStringLiteral("s1")}}, .tab = {}},
         QStringLiteral("strategy_editor")},
        {{.name = kConnectionsRoute, .arguments = {}, .tab = {}}, QStringLiteral("connections")},
        {{.name = kPricingEditorRoute,
          .arguments = {{QStringLiteral("entityId"), QString::fromStdString(test::kRouteSubscription.id)}},
          .tab = {}},
         QStringLiteral("pricing_editor")},
    };
    const test::ScopedTheme theme;
    for (const auto& [route, name] : pages) {
        for (const QString& locale : {QStringLiteral("de-DE"), QStringLiteral("ar-SA")}) {
            for (const int width : {500, 1300}) {
                for (const test::ThemeCase& mode : test::kScreenshotThemes) {
                    SCOPED_TRACE(name.toStdString() + " " + locale.toStdString());
                    test::applyThemeMode(mode.mode);
                    (void)open(route, width);
                    ASSERT_TRUE(texts_.setLocale(locale));
                    settle();
                    EXPECT_TRUE(navigator_->grab().save(
                        test::screenshotDirectory().filePath(QStringLiteral("%1_after_switch-%2_%3_%4.png")
                                                                 .arg(name, locale)
                                                                 .arg(width)
                                                                 .arg(QLatin1String(mode.name)))));
                    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
                    navigator_.reset();
                    settle();
                }
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
