/*
 * Tests of the strategy editor page, each opening a fresh page on the fixture's navigator and
 * driving it as a user or its code would: typing into the factor model, the name and search
 * fields, the source selector, and the import, download and save tasks. Results are read back from
 * the page's controller (factors, name, source), from the toasts under the window, from the fake
 * database, file picker and save dialog, and from screenshots in each theme and width. Factor
 * entry works as a typing session: each setData stores or refuses a text, and finishEdit ends the
 * session and fixes the factor a later refusal falls back to.
 */
#include "ui/strategies/strategy_editor_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "fakes/task_test_support.h"
#include "logic/flag_emoji.h"
#include "models/text_limits.h"
#include "state/strategies/strategy_editor_controller.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/strategies/strategy_screens_fixture.h"

namespace ferrolin::test {
namespace {

using EditorPage = ::ferrolin::StrategyEditorScreen;

// Header row of the strategy template; every imported file below starts with it, and a downloaded
// template must too. Its first column, strategy_name, is where an import takes the strategy's name
// from.
const char* kHeader = "strategy_name,iso3,country_name,factor\n";

// The limit the field's text is kept to, or -1 when none is.
int lengthLimitOf(const QLineEdit& field)
{
    // qobject_cast yields null both when the field has no validator and when it has one of another
    // type, so both read as "no limit".
    const auto* limit = qobject_cast<const AppTextLengthValidator*>(field.validator());
    return limit != nullptr ? limit->maxLength() : -1;
}

// Named like the page class so that the test names read as the page's name; the page type itself
// is therefore reached through the EditorPage alias.
class StrategyEditorScreen : public StrategyScreensFixture {
protected:
    // Builds a new page on the fixture's shared context (no strategy means a new one) and shows it
    // as the navigator's root at the given width through show(), which settles before returning.
    // It dereferences context_ and, through show(), navigator_, so both must exist before the
    // first call.
    EditorPage& editor(std::optional<CustomStrategy> strategy = std::nullopt, int width = 1000)
    {
        return show(new EditorPage(*context_, std::move(strategy)), width);
    }

    // Cell of the factor column in the row whose territory code is `code`, as the model's rowOf
    // finds it in the rows currently listed.
    static QModelIndex factorCell(EditorPage& screen, const char* code)
    {
        const int row = screen.model().rowOf(QString::fromLatin1(code));
        return screen.model().index(row, StrategyFactorModel::factorColumn);
    }

    // The file must already be queued on filePicker; waitFor runs the import task to its end, and
    // settle lets the toast and the refreshed table appear before the test looks.
    static void importFile(EditorPage& screen)
    {
        waitFor(screen.importTemplate());
        settle();
    }
};

// Each typed text stores its factor, or stores nothing of itself: a text that is no factor leaves
// the factor the territory had before the typing began (here none) and the page says why.
TEST_F(StrategyEditorScreen, FactorFieldStoresAFactorOrNothingOfARefusedText)
{
    // The two refusal texts compared below; the not-a-number text carries an example value as its
    // argument.
    const UserText notANumber{.key = "common.number_entry.not_a_number", .args = {{"example", "1.25"}}};
    const UserText aboveZero{.key = "common.number_entry.above_zero", .args = {}};
    struct Case {
        const char* typed;
        std::optional<double> stored;
        std::optional<UserText> refused;
    };
    // "1.23456" is stored as typed and "1." as 1.0; "1e309" lies past the range of a double and is
    // refused as no number; "10,000.01" is expected to fail on the bound, not on its format; "-1"
    // fails the above-zero rule; "a" is no number.
    for (const Case& c : {Case{"1.23456", 1.23456, std::nullopt}, Case{"1.", 1.0, std::nullopt},
                          Case{"1e309", std::nullopt, notANumber},
                          Case{"10,000.01", std::nullopt, numberAboveBoundText(strategyFactorBound())},
                          Case{"-1", std::nullopt, aboveZero}, Case{"a", std::nullopt, notANumber}}) {
        SCOPED_TRACE(c.typed);
        // A fresh page per case, so a factor stored by an earlier case cannot stand in for "none".
        EditorPage& screen = editor();
        std::vector<UserText> refusals;
        // The model is the connection's context, so the lambda is dropped with the page and never
        // writes into a later case's vector.
        QObject::connect(&screen.model(), &StrategyFactorModel::factorRefused, &screen.model(),
                         [&refusals](const UserText& why) { refusals.push_back(why); });
        // setData succeeds for refused texts too: the text is taken as typing, only the factor is
        // not stored.
        ASSERT_TRUE(screen.model().setData(factorCell(screen, "DEU"), QString::fromLatin1(c.typed)));
        const auto& factors = screen.controller().factors();
        // A territory without a factor is missing from the map, so it is turned into nullopt to
        // compare with the case's expectation.
        EXPECT_EQ(factors.contains("DEU") ? std::optional(factors.at("DEU")) : std::nullopt, c.stored);
        EXPECT_EQ(refusals, c.refused ? std::vector<UserText>{*c.refused} : std::vector<UserText>{});
    }
}

// Typing "250" over 1.0 stores 2 and 25 on the way; the refused 250 leaves none of them: 1.0
// stays. A text on its way to a factor ("0." before 0.5) waits, and says why only if the typing
// ends there.
TEST_F(StrategyEditorScreen, ARefusedEntryLeavesTheFactorFromBeforeTheTyping)
{
    EditorPage& screen = editor();
    std::vector<UserText> refusals;
    QObject::connect(&screen.model(), &StrategyFactorModel::factorRefused, &screen.model(),
                     [&refusals](const UserText& why) { refusals.push_back(why); });
    const QModelIndex cell = factorCell(screen, "DEU");
    // The finishEdit after "1.0" ends that session, making 1.0 the factor a later refusal falls
    // back to.
    ASSERT_TRUE(screen.model().setData(cell, QStringLiteral("1.0")));
    screen.model().finishEdit(cell);
    // Each keystroke's text that is a valid factor is stored at once, so 2 and then 25 are held
    // while typing goes on.
    for (const char* typed : {"2", "25"}) {
        ASSERT_TRUE(screen.model().setData(cell, QString::fromLatin1(typed)));
    }
    EXPECT_EQ(screen.controller().factors().at("DEU"), 25.0);
    // 250 is over the bound: the factor returns to 1.0, the value at the last finishEdit, not to
    // 25, the last stored keystroke.
    ASSERT_TRUE(screen.model().setData(cell, QStringLiteral("250")));
    EXPECT_EQ(screen.controller().factors().at("DEU"), 1.0);
    EXPECT_EQ(refusals, std::vector<UserText>{numberAboveBoundText(strategyFactorBound())});
    // The edit text returns to the fallback factor's text as well, so the field shows what is
    // stored.
    EXPECT_EQ(cell.data(Qt::EditRole).toString(), QStringLiteral("1.0"));

    // Texts on the way to a factor: none of them is refused yet and, as checked next, the factor
    // still reads 1.0.
    for (const char* typed : {"", "0", "0."}) {
        ASSERT_TRUE(screen.model().setData(cell, QString::fromLatin1(typed)));
    }
    EXPECT_EQ(screen.controller().factors().at("DEU"), 1.0);
    EXPECT_EQ(refusals.size(), 1U);
    // Once the typing reaches a valid factor, it is stored; the finishEdit that follows makes 0.5
    // the new fallback.
    ASSERT_TRUE(screen.model().setData(cell, QStringLiteral("0.5")));
    EXPECT_EQ(screen.controller().factors().at("DEU"), 0.5);
    screen.model().finishEdit(cell);

    // "0" alone raises nothing while the session is open, because more digits could follow.
    ASSERT_TRUE(screen.model().setData(cell, QStringLiteral("0")));
    EXPECT_EQ(refusals.size(), 1U);
    // Ending the session on "0" turns it into a refusal: 0.5 stays and the second refusal is the
    // above-zero text.
    screen.model().finishEdit(cell);
    EXPECT_EQ(screen.controller().factors().at("DEU"), 0.5);
    ASSERT_EQ(refusals.size(), 2U);
    EXPECT_EQ(refusals.back(), (UserText{.key = "common.number_entry.above_zero", .args = {}}));
}

// Escape in a factor's field gives back what the field held when it opened, stored and shown,
// and closes the field; the page stays.
TEST_F(StrategyEditorScreen, EscapeInAFactorFieldRestoresWhatItHeld)
{
    struct Case {
        const char* held;
        std::optional<double> stored;
    };
    // One case opens the field on a stored 1.2, the other on an empty field with no factor.
    for (const Case& c : {Case{"1.2", 1.2}, Case{"", std::nullopt}}) {
        SCOPED_TRACE(c.held);
        EditorPage& screen = editor();
        // Sets what the field will hold when the editor opens; the empty case stores no factor.
        ASSERT_TRUE(screen.model().setData(factorCell(screen, "DEU"), QString::fromLatin1(c.held)));
        settle();
        // The table gets focus and edit() opens the cell's line editor inside the viewport, where
        // findChild reaches it.
        screen.table()->setFocus();
        screen.table()->edit(factorCell(screen, "DEU"));
        settle();
        // Held through a QPointer because the editor may be deleted when it closes; the visibility
        // check below accepts either a deleted or a hidden field.
        const QPointer<QLineEdit> field = screen.table()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        // Selecting everything first makes the typed "3.5" replace the held text instead of being
        // appended to it.
        field->selectAll();
        QTest::keyClicks(field, "3.5");
        // Keystrokes in the real editor store through the model as they come, so 3.5 is already
        // the factor before Escape.
        EXPECT_DOUBLE_EQ(screen.controller().factors().at("DEU"), 3.5);
        QTest::keyClick(field, Qt::Key_Escape);
        settle();
        const auto& factors = screen.controller().factors();
        EXPECT_EQ(factors.contains("DEU") ? std::optional(factors.at("DEU")) : std::nullopt, c.stored);
        // For the empty case both sides are empty: no factor and no text.
        EXPECT_EQ(screen.model().data(factorCell(screen, "DEU"), Qt::EditRole).toString(), QString::fromLatin1(c.held));
        EXPECT_TRUE(field.isNull() || !field->isVisible());
        // Escape in the field is taken by the field alone; the page is still the navigator's
        // current page.
        EXPECT_EQ(navigator_->currentPage(), &screen);
    }
}

// The ways back a user takes (Escape, the header's back button) ask before they drop a strategy
// whose name or factors were not saved: kept, the page stays with what was typed; discarded, it
// closes. A page with nothing unsaved, or all of it saved, closes without a question.
TEST_F(StrategyEditorScreen, LeavingWithUnsavedWorkAsksFirst)
{
    // The two ways back that the cases take; each must behave the same.
    enum class Way { escape, backButton };
    struct Case {
        const char* name;
        const char* typed;
        std::optional<bool> discard;
        Way way;
        bool saved;
    };
    // A case with no discard answer expects no question at all; "a name saved" saves before
    // leaving, so nothing is left unsaved.
    const Case cases[] = {
        {"nothing typed", "", std::nullopt, Way::escape, false},
        {"a name, kept on Escape", "Regional", false, Way::escape, false},
        {"a name, discarded on Escape", "Regional", true, Way::escape, false},
        {"a name, kept on the back button", "Regional", false, Way::backButton, false},
        {"a name, discarded on the back button", "Regional", true, Way::backButton, false},
        {"a name saved", "Regional", std::nullopt, Way::escape, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the recorded questions and any queued answer from the case before.
        AppOverlayAnswers::reset();
        // A plain root under the pushed editor: depth is 2 while the editor is open and 1 once it
        // has closed.
        navigator_->setRoot(new QWidget);
        navigator_->resize(1000, 760);
        navigator_->show();
        auto* page = new EditorPage(*context_, std::nullopt);
        // push returns a task for the page's result; it is held for the case and never awaited.
        QCoro::Task<QVariant> closed = navigator_->push(page);
        settle();
        // Typing through the field's key events reaches the controller the way a user's typing
        // does.
        QTest::keyClicks(page->nameField(), c.typed);
        if (c.saved) {
            // Saving through the controller must report a newly created strategy, so nothing is
            // unsaved afterwards.
            EXPECT_EQ(waitFor(page->controller().save()), StrategyEditorController::SaveOutcome::created);
            settle();
        }
        // The confirm dialog's answer is queued before the way back is taken, so the question is
        // answered as soon as it is asked.
        if (c.discard) {
            AppOverlayAnswers::answerNextConfirm(*c.discard);
        }
        if (c.way == Way::escape) {
            QTest::keyClick(page, Qt::Key_Escape);
        } else {
            auto* back = page->findChild<QAbstractButton*>(QStringLiteral("pageHeaderBack"));
            ASSERT_NE(back, nullptr);
            back->click();
        }
        settle();
        // The page closes when no question was expected or when the answer was to discard.
        const bool closes = !c.discard || *c.discard;
        EXPECT_EQ(navigator_->depth(), closes ? 1 : 2);
        // asked() lists the titles of the confirms shown: the unsaved-work title once when a
        // question was expected, nothing otherwise.
        EXPECT_EQ(AppOverlayAnswers::asked(),
                  c.discard ? QStringList{texts_.localization().tr(LocalizationKeys::strategiesUnsavedTitle)}
                            : QStringList{});
        // A kept page still holds the typed name and is still on top.
        if (!closes) {
            EXPECT_EQ(page->controller().name(), c.typed);
            EXPECT_EQ(navigator_->currentPage(), page);
        }
    }
}

// A factor above the bound is refused as it is typed: the territory keeps the factor it had and a
// warning names the field and the bound.
TEST_F(StrategyEditorScreen, AFactorAboveTheBoundIsRefusedWithTheBoundSaid)
{
    EditorPage& screen = editor();
    const QModelIndex cell = factorCell(screen, "DEU");
    // 100 is accepted with no warning shown.
    ASSERT_TRUE(screen.model().setData(cell, QStringLiteral("100")));
    EXPECT_EQ(toast(), nullptr);
    // Ends the session, so 100 is what a refusal falls back to.
    screen.model().finishEdit(cell);
    // Twenty digits, far above any factor the bound allows, typed in one step.
    ASSERT_TRUE(screen.model().setData(cell, QStringLiteral("12345678901234567890")));
    // The whole map is compared, so no other territory gained a factor from the refusal.
    EXPECT_EQ(screen.controller().factors(), (std::map<std::string, double>{{"DEU", 100.0}}));
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->kind(), ToastKind::warning);
    // The warning's text is the localized above-bound text, which carries the bound.
    EXPECT_EQ(toast()->message(), texts_.localization().trText(numberAboveBoundText(strategyFactorBound())));
}

TEST_F(StrategyEditorScreen, EmptiedFieldRemovesTheFactorAndItsMark)
{
    EditorPage& screen = editor();
    const QModelIndex cell = factorCell(screen, "FRA");
    // A stored factor shows as "x" and the number in the display role, and the clear button
    // appears.
    screen.model().setData(cell, QStringLiteral("0.8"));
    EXPECT_EQ(cell.data().toString(), QStringLiteral("x 0.8"));
    EXPECT_TRUE(screen.clearButton()->isVisibleTo(&screen));
    // An empty text removes the factor instead of storing zero; with no factor left the mark and
    // the clear button both go.
    screen.model().setData(cell, QString());
    EXPECT_TRUE(screen.controller().factors().empty());
    EXPECT_EQ(cell.data().toString(), QString());
    EXPECT_FALSE(screen.clearButton()->isVisibleTo(&screen));
}

// A factor in the language's number format, and its field's text types back as the same factor.
TEST_F(StrategyEditorScreen, FactorsShowTheLanguagesDecimalMark)
{
    // ScopedTheme puts the theme back when the test ends, whatever the loop switched to.
    ScopedTheme restore;
    // In German the decimal mark is a comma.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("de-DE")));
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            EditorPage& screen = editor(std::nullopt, width);
            const QModelIndex cell = factorCell(screen, "DEU");
            // Text with a dot is still taken as a factor while German is active.
            ASSERT_TRUE(screen.model().setData(cell, QStringLiteral("0.85")));
            EXPECT_EQ(cell.data().toString(), QStringLiteral("x 0,85"));
            const QString edited = cell.data(Qt::EditRole).toString();
            // The edit text uses the comma, so reopening the field shows the number in the
            // language's format.
            EXPECT_EQ(edited, QStringLiteral("0,85"));
            // Typing that edit text back stores exactly the same factor, 0.85, so a round trip
            // through the field changes nothing.
            ASSERT_TRUE(screen.model().setData(cell, edited));
            EXPECT_EQ(screen.controller().factors().at("DEU"), 0.85);
            settle();
            screenshot(*navigator_,
                       QStringLiteral("strategy_editor_factor-de-DE_%1_%2.png").arg(width).arg(theme.name));
        }
    }
}

// Choosing an index source replaces the whole factor table with the index's values; choosing the
// empty source clears every factor.
TEST_F(StrategyEditorScreen, LoadingAnIndexReplacesTheTableAndTheEmptySourceClearsIt)
{
    EditorPage& screen = editor();
    screen.model().setData(factorCell(screen, "FRA"), QStringLiteral("0.7"));
    // Setting the index alone does not emit activated, which only user interaction sends, so it is
    // emitted by hand as the page would receive it.
    screen.sourceSelector()->setCurrentIndex(screen.sourceSelector()->findData(QStringLiteral("bigmac")));
    emit screen.sourceSelector()->activated(screen.sourceSelector()->currentIndex());
    // Only territories whose code maps to a code of the index; France's typed factor is gone.
    EXPECT_EQ(screen.controller().factors(), (std::map<std::string, double>{{"GBR", 0.5}, {"USA", 1.0}}));
    EXPECT_EQ(screen.controller().source(), "bigmac");
    // The empty source id means no source: every factor goes.
    screen.controller().chooseSource("");
    EXPECT_TRUE(screen.controller().factors().empty());
}

TEST_F(StrategyEditorScreen, AnIndexThatCannotBeReadLeavesTheTable)
{
    // The index's asset is reported missing, so reading it fails.
    assets->missing.insert("assets/data/spotify_index.json");
    EditorPage& screen = editor();
    screen.model().setData(factorCell(screen, "FRA"), QStringLiteral("0.7"));
    // A failed read keeps the typed table instead of emptying it.
    screen.controller().chooseSource("spotify");
    EXPECT_EQ(screen.controller().factors(), (std::map<std::string, double>{{"FRA", 0.7}}));
}

TEST_F(StrategyEditorScreen, AnotherStrategyIsCopiedWholeThroughItsKey)
{
    // Stores another strategy in the fake database, so the selector lists it as a source.
    store({.id = "nordics", .name = "Nordics", .factors = {{"SWE", 0.9}, {"USA", 1.1}}});
    EditorPage& screen = editor();
    // Stored strategies are offered under the data "custom:" followed by their id.
    const int row = screen.sourceSelector()->findData(QStringLiteral("custom:nordics"));
    ASSERT_GE(row, 0);
    // Their entry text is the localized custom_strategy text with the strategy's name.
    EXPECT_EQ(screen.sourceSelector()->itemText(row),
              texts_.localization().trKey(QStringLiteral("custom_strategy"), {{QStringLiteral("name"), "Nordics"}}));
    screen.controller().chooseSource("custom:nordics");
    // Codes outside the ladder come along.
    EXPECT_EQ(screen.controller().factors(), (std::map<std::string, double>{{"SWE", 0.9}, {"USA", 1.1}}));
    // An id with no stored strategy leaves the factors copied before: both are still there.
    screen.controller().chooseSource("custom:gone");
    EXPECT_EQ(screen.controller().factors().size(), 2U);
}

TEST_F(StrategyEditorScreen, ImportReplacesEveryFactorAndSaysWhatWasTakenAndSkipped)
{
    EditorPage& screen = editor();
    // A factor typed before the import; the import replaces every factor, so JPN is gone
    // afterwards.
    screen.model().setData(factorCell(screen, "JPN"), QStringLiteral("0.6"));
    // Six rows: DEU, FRA and lowercase "usa", which is taken as USA, become factors; the expected
    // toast counts two rows as skipped.
    filePicker->queueFile("filled.csv",
                          std::string(kHeader)
                              + "Europe,DEU,Germany,0.8\nEurope,FRA,France,0.75\nEurope,usa,US,1\n"
                                "Europe,XXX,Nowhere,0.5\nEurope,NOR,Norway,0.9\nEurope,CHE,Switzerland,\n");
    importFile(screen);
    EXPECT_EQ(screen.controller().factors(),
              (std::map<std::string, double>{{"DEU", 0.8}, {"FRA", 0.75}, {"USA", 1.0}}));
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->kind(), ToastKind::success);
    EXPECT_EQ(toast()->message(),
              tr(LocalizationKeys::strategiesImportedFactors,
                 {{QStringLiteral("imported"), "3"}, {QStringLiteral("skipped"), "2"}}));
    // The English text is checked literally too, so the key and its wording with both counts are
    // tested together.
    EXPECT_EQ(toast()->message(), QStringLiteral("Imported 3 factors from template. 2 rows were skipped."));
    // The file's name fills the empty name field.
    EXPECT_EQ(screen.nameField()->text(), QStringLiteral("Europe"));
    // The picker was asked once and only for csv files.
    ASSERT_EQ(filePicker->requests.size(), 1U);
    EXPECT_EQ(filePicker->requests[0].extension, "csv");
}

// A thousand rows for the same code still give one factor; the toast counts the two factors kept
// and no skipped rows, so repeated rows are not counted as skipped.
TEST_F(StrategyEditorScreen, ImportCountsTheFactorsKeptNotTheRowsRead)
{
    EditorPage& screen = editor();
    std::string file = kHeader;
    for (int row = 0; row < 1'000; ++row) {
        file += "Europe,DEU,Germany,0.8\n";
    }
    filePicker->queueFile("repeated.csv", file + "Europe,FRA,France,0.75\n");
    importFile(screen);
    EXPECT_EQ(screen.controller().factors(), (std::map<std::string, double>{{"DEU", 0.8}, {"FRA", 0.75}}));
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(),
              tr(LocalizationKeys::strategiesImportedFactors,
                 {{QStringLiteral("imported"), "2"}, {QStringLiteral("skipped"), "0"}}));
}

TEST_F(StrategyEditorScreen, ImportKeepsANameAlreadyTypedAndWithoutANameColumn)
{
    EditorPage& screen = editor();
    // setText does not emit textEdited, so the edit signal is sent by hand, as typing would send
    // it, for the page to take the name.
    screen.nameField()->setText(QStringLiteral("Mine"));
    emit screen.nameField()->textEdited(QStringLiteral("Mine"));
    filePicker->queueFile("a.csv", std::string(kHeader) + "Theirs,DEU,Germany,0.8\n");
    importFile(screen);
    // The name already typed wins over the file's "Theirs".
    EXPECT_EQ(screen.controller().name(), "Mine");

    EditorPage& fresh = editor();
    // A file with only the code and factor columns is accepted; without a name column the name
    // field stays empty.
    filePicker->queueFile("b.csv", "iso3,factor\nDEU,0.8\n");
    importFile(fresh);
    EXPECT_EQ(fresh.nameField()->text(), QString());
    EXPECT_EQ(fresh.controller().factors(), (std::map<std::string, double>{{"DEU", 0.8}}));
}

TEST_F(StrategyEditorScreen, RefusedFilesWarnAndChangeNothing)
{
    struct Case {
        std::string bytes;
        LocalizationKeys warning;
        Localization::NamedArgs args;
    };
    // Cases: an empty file; a third line with a stray byte, reported as row 3 because the header
    // counts as row 1; a header without the needed columns; a row with 500 extra commas; a row
    // whose name is 5000 characters long.
    for (const Case& c : {Case{"", LocalizationKeys::strategiesTemplateEmpty, {}},
                          Case{std::string(kHeader) + "x,DEU,Germany,0.8\nx,FRA,Fr\xC3,0.7\n",
                               LocalizationKeys::strategiesTemplateInvalidRow,
                               {{QStringLiteral("row"), "3"}}},
                          Case{"name,code\n", LocalizationKeys::strategiesTemplateMissingColumns, {}},
                          Case{std::string(kHeader) + "x,DEU,Germany,0.8" + std::string(500, ',') + "\n",
                               LocalizationKeys::strategiesTemplateTooManyColumns,
                               {{QStringLiteral("row"), "2"}}},
                          Case{std::string(kHeader) + std::string(5000, 'n') + ",DEU,Germany,0.8\n",
                               LocalizationKeys::strategiesTemplateNameTooLong,
                               {{QStringLiteral("row"), "2"}}}}) {
        SCOPED_TRACE(static_cast<int>(c.warning));
        // The page edits a stored strategy with a name and a factor, so "changes nothing" is
        // checked against state that is not empty.
        EditorPage& screen = editor({{.id = "x", .name = "Kept", .factors = {{"JPN", 0.6}}}});
        filePicker->queueFile("bad.csv", c.bytes);
        importFile(screen);
        ASSERT_NE(toast(), nullptr);
        EXPECT_EQ(toast()->kind(), ToastKind::warning);
        EXPECT_EQ(toast()->message(), tr(c.warning, c.args));
        EXPECT_EQ(screen.controller().factors(), (std::map<std::string, double>{{"JPN", 0.6}}));
        EXPECT_EQ(screen.controller().name(), "Kept");
        // Removes this case's toast so the next case's toast() finds the new warning and not this
        // one.
        dismissToasts();
    }
}

TEST_F(StrategyEditorScreen, TheNameStopsAtItsMaximumLengthAndSaysSo)
{
    ScopedTheme restore;
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            EditorPage& screen = editor(std::nullopt, width);
            // The hint under the name field, found by its object name, is hidden until the limit
            // is reached.
            auto* hint = screen.findChild<QLabel*>(QStringLiteral("length-limit-hint"));
            ASSERT_NE(hint, nullptr);
            EXPECT_FALSE(hint->isVisible());
            // Both fields carry the app's length validator, with their own limits.
            EXPECT_EQ(lengthLimitOf(*screen.nameField()), kMaxLabelLength);
            EXPECT_EQ(lengthLimitOf(*screen.searchField()), kMaxSearchLength);

            // Typing beyond the limit adds nothing, and the line under the field says why.
            QTest::keyClicks(screen.nameField(), QString(kMaxLabelLength + 5, u'n'));
            settle();
            EXPECT_EQ(screen.nameField()->text().size(), kMaxLabelLength);
            // The controller's name is cut the same way; the int limit is cast to compare with the
            // string's size.
            EXPECT_EQ(screen.controller().name().size(), static_cast<std::size_t>(kMaxLabelLength));
            EXPECT_TRUE(hint->isVisible());
            EXPECT_EQ(hint->text(), tr(LocalizationKeys::commonMaxLengthReached));
            screenshot(*navigator_, QStringLiteral("strategy_editor_name_limit_%1_%2.png").arg(width).arg(theme.name));

            // One character under the limit hides the hint again.
            screen.nameField()->backspace();
            settle();
            EXPECT_FALSE(hint->isVisible());
        }
    }
}

TEST_F(StrategyEditorScreen, TextTooLongIsCutBetweenWholeCharactersAndTheUserIsTold)
{
    ScopedTheme restore;
    const QString thumbsUp = QString::fromUtf8("\U0001F44D\U0001F3FD");  // four UTF-16 units, one character
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            EditorPage& screen = editor(std::nullopt, width);

            // A pasted name whose last character does not fit whole: the pair is not split, so
            // no lone half of it is saved as "?".
            auto* hint = screen.findChild<QLabel*>(QStringLiteral("length-limit-hint"));
            ASSERT_NE(hint, nullptr);
            // The pasted text is limit-2 "n", one "a" and the four-unit character: limit+3 units.
            // After "a" only one unit is free, so the character does not fit whole and is dropped,
            // leaving limit-1 units.
            screen.nameField()->insert(QString(kMaxLabelLength - 2, u'n') + QStringLiteral("a") + thumbsUp);
            settle();
            EXPECT_EQ(screen.nameField()->text(), QString(kMaxLabelLength - 2, u'n') + QStringLiteral("a"));
            EXPECT_EQ(screen.controller().name(), std::string(kMaxLabelLength - 2, 'n') + "a");
            // The hint shows even though the text ends one unit below the limit, because a cut
            // happened.
            EXPECT_TRUE(hint->isVisible()) << "a cut one unit short of the limit says so too";

            // A pasted search is cut the same way, and a hint under the field says so.
            QLineEdit& search = *screen.searchField();
            // limit-1 "s", then the four-unit character and more text: the cut falls before the
            // character, and nothing after it is kept.
            search.insert(QString(kMaxSearchLength - 1, u's') + thumbsUp + QStringLiteral(" and more"));
            settle();
            EXPECT_EQ(search.text(), QString(kMaxSearchLength - 1, u's'));
            auto* cut = qobject_cast<QLabel*>(shownLengthHint(search));
            ASSERT_NE(cut, nullptr);
            // A cut search says the text was shortened, not that the maximum was reached.
            EXPECT_EQ(cut->text(), tr(LocalizationKeys::commonTextShortened));
            screenshot(*navigator_, QStringLiteral("strategy_editor_search_cut_%1_%2.png").arg(width).arg(theme.name));

            // The next edit takes the hint away.
            search.backspace();
            settle();
            EXPECT_EQ(shownLengthHint(search), nullptr);
        }
    }
}

// A file of 21 MiB, far larger than a template; the import refuses it with the too-large warning.
TEST_F(StrategyEditorScreen, AFileTooLargeForThePickerIsRefusedUnread)
{
    EditorPage& screen = editor();
    filePicker->queueFile("huge.csv", std::string(21 * 1024 * 1024, 'a'));
    importFile(screen);
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::strategiesTemplateTooLarge));
}

TEST_F(StrategyEditorScreen, SearchFindsCodesAndNamePartsAndUnmappedCodesShowTheirFirstLetters)
{
    EditorPage& screen = editor();
    // The full list has 11 territories.
    EXPECT_EQ(screen.model().rowCount(), 11);
    // A lowercase code finds its territory, shown by name.
    screen.searchField()->setText(QStringLiteral("deu"));
    ASSERT_EQ(screen.model().rowCount(), 1);
    EXPECT_TRUE(screen.model().index(0, StrategyFactorModel::territoryColumn).data().toString().endsWith("Germany"));
    // An uppercase part of a name matches too; the row found shows "SV" in the code column.
    screen.searchField()->setText(QStringLiteral("SALVA"));
    ASSERT_EQ(screen.model().rowCount(), 1);
    EXPECT_EQ(screen.model().index(0, StrategyFactorModel::codeColumn).data().toString(), QStringLiteral("SV"));
    // A code that maps to no territory still gets a row, shown with the flag made from its first
    // two letters.
    screen.searchField()->setText(QStringLiteral("zzz"));
    ASSERT_EQ(screen.model().rowCount(), 1);
    EXPECT_TRUE(screen.model()
                    .index(0, StrategyFactorModel::territoryColumn)
                    .data()
                    .toString()
                    .startsWith(QString::fromStdString(flagEmoji("ZZ"))));
}

// A search that finds no territory says so in the table's place, naming what was searched and
// how to see every territory again, instead of leaving an empty table.
TEST_F(StrategyEditorScreen, ASearchWithoutAHitIsWordedInPlaceOfTheTableAndClearsFromThere)
{
    EditorPage& screen = editor();
    // The no-match view exists only while a search finds nothing; before any search there is none.
    EXPECT_EQ(screen.noMatchState(), nullptr);
    // Surrounding spaces are trimmed: the message names "qqq".
    screen.searchField()->setText(QStringLiteral(" qqq "));
    settle();
    ASSERT_EQ(screen.model().rowCount(), 0);
    ASSERT_NE(screen.noMatchState(), nullptr);
    EXPECT_TRUE(screen.noMatchState()->isVisible());
    EXPECT_FALSE(screen.table()->isVisible());
    QStringList said;
    // Collects every label's text so the checks do not depend on which label holds which sentence.
    for (const QLabel* label : screen.noMatchState()->findChildren<QLabel*>()) {
        said << label->text();
    }
    EXPECT_TRUE(said.contains(
        tr(LocalizationKeys::strategiesNoTerritoryMatches, {{QStringLiteral("query"), QStringLiteral("qqq")}})))
        << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(said.contains(tr(LocalizationKeys::strategiesNoTerritoryMatchesHint)));

    // Another search without a hit names the new one.
    screen.searchField()->setText(QStringLiteral("qqqq"));
    settle();
    said.clear();
    for (const QLabel* label : screen.noMatchState()->findChildren<QLabel*>()) {
        said << label->text();
    }
    EXPECT_TRUE(said.contains(
        tr(LocalizationKeys::strategiesNoTerritoryMatches, {{QStringLiteral("query"), QStringLiteral("qqqq")}})));

    // The clear button inside the no-match view, found by its object name.
    auto* clear = screen.noMatchState()->findChild<QPushButton*>(QStringLiteral("territory-clear-search"));
    ASSERT_NE(clear, nullptr);
    // Clicking it empties the search, removes the no-match view and shows all 11 rows in the table
    // again.
    clear->click();
    settle();
    EXPECT_TRUE(screen.searchField()->text().isEmpty());
    EXPECT_EQ(screen.noMatchState(), nullptr);
    EXPECT_TRUE(screen.table()->isVisible());
    EXPECT_EQ(screen.model().rowCount(), 11);
}

TEST_F(StrategyEditorScreen, ScreenshotsOfASearchWithoutAHit)
{
    ScopedTheme restore;
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1400}) {
            SCOPED_TRACE(width);
            EditorPage& screen = editor(std::nullopt, width);
            // A search that matches no territory, captured at each width and theme.
            screen.searchField()->setText(QStringLiteral("Atlantis"));
            settle();
            ASSERT_NE(screen.noMatchState(), nullptr);
            screenshot(*navigator_, QStringLiteral("strategy_editor_no-match_%1_%2.png").arg(width).arg(theme.name));
        }
    }
}

TEST_F(StrategyEditorScreen, DownloadWritesTheTemplateOfEveryTerritoryThroughTheSaveDialog)
{
    EditorPage& screen = editor();
    // The search narrows the table to one row, yet the template covers every territory.
    screen.searchField()->setText(QStringLiteral("deu"));
    // DEU's factor fills its row; JPN, with no factor, ends in an empty factor column.
    screen.model().setData(factorCell(screen, "DEU"), QStringLiteral("0.85"));
    waitFor(screen.downloadTemplate());
    ASSERT_EQ(saveFileDialog->requests.size(), 1U);
    const SaveFileRequest& request = saveFileDialog->requests[0];
    EXPECT_EQ(request.suggestedName, "strategy_template.csv");
    EXPECT_EQ(request.extension, "csv");
    EXPECT_EQ(request.title, tr(LocalizationKeys::strategiesSaveTemplateTitle).toStdString());
    // The bytes start with the same header that imports expect, so a downloaded template can be
    // imported back.
    EXPECT_TRUE(request.bytes.starts_with(kHeader));
    EXPECT_NE(request.bytes.find(",DEU,Germany,0.85\n"), std::string::npos);
    EXPECT_NE(request.bytes.find(",JPN,Japan,\n"), std::string::npos);
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(),
              tr(LocalizationKeys::strategiesTemplateSavedTo, {{QStringLiteral("path"), "/tmp/saved-file"}}));
}

TEST_F(StrategyEditorScreen, ADialogThatFailsShowsThePrefixAndTheSanitisedCode)
{
    // The fake dialog fails with a message containing a path.
    saveFileDialog->failure = "disk write refused: /home/someone/secret";
    EditorPage& screen = editor();
    waitFor(screen.downloadTemplate());
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->kind(), ToastKind::error);
    // The toast shows the save-failed prefix with a fixed error code, not the dialog's failure
    // text.
    EXPECT_EQ(toast()->message(),
              tr(LocalizationKeys::strategiesTemplateSaveFailed, {{QStringLiteral("error"), "store_sync_failed"}}));
}

TEST_F(StrategyEditorScreen, BlankNameWarnsAndStoresNothing)
{
    EditorPage& screen = editor();
    // A name of spaces only counts as blank.
    screen.nameField()->setText(QStringLiteral("   "));
    emit screen.nameField()->textEdited(QStringLiteral("   "));
    waitFor(screen.save());
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::strategiesEnterStrategyName));
    // Nothing reaches the database, and the save button is enabled again for another try.
    EXPECT_TRUE(database->loadCustomStrategies().empty());
    EXPECT_TRUE(screen.saveButton()->isEnabled());
}

TEST_F(StrategyEditorScreen, SavingANewStrategyStoresItWithANewIdAndBothTimesNow)
{
    EditorPage& screen = editor();
    // Only textEdited is sent; the surrounding spaces are trimmed from the stored name.
    emit screen.nameField()->textEdited(QStringLiteral("  Nordics "));
    screen.model().setData(factorCell(screen, "DEU"), QStringLiteral("0.9"));
    waitFor(screen.save());
    const std::vector<CustomStrategy> stored = database->loadCustomStrategies();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].name, "Nordics");
    // A new id of 36 characters is made for the strategy.
    EXPECT_EQ(stored[0].id.size(), 36U);
    EXPECT_EQ(stored[0].factors, (std::map<std::string, double>{{"DEU", 0.9}}));
    // The creation time is the fake clock's current time.
    EXPECT_EQ(stored[0].createdAt.microsecondsSinceEpoch(), clock->now().microsecondsSinceEpoch());
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::strategyCreated));
}

TEST_F(StrategyEditorScreen, APressOfSaveWhileASaveRunsDoesNothing)
{
    EditorPage& screen = editor();
    emit screen.nameField()->textEdited(QStringLiteral("Nordics"));
    StrategyEditorController& controller = screen.controller();
    std::vector<StrategyEditorController::SaveOutcome> nested;
    // form() reports changes during the save; the first change seen while saving tries a nested
    // save. The nested.empty() guard lets this happen once, since the nested call can report
    // changes of its own.
    QObject::connect(&controller.form(), &Observable::changed, &screen, [&] {
        if (controller.isSaving() && nested.empty()) {
            // While a save runs, the save button is disabled.
            EXPECT_FALSE(screen.saveButton()->isEnabled());
            nested.push_back(waitFor(controller.save()));
        }
    });
    // The outer save still creates the strategy; the nested one returned alreadySaving, and only
    // one strategy is stored.
    EXPECT_EQ(waitFor(controller.save()), StrategyEditorController::SaveOutcome::created);
    EXPECT_EQ(nested, (std::vector{StrategyEditorController::SaveOutcome::alreadySaving}));
    EXPECT_EQ(database->loadCustomStrategies().size(), 1U);
    EXPECT_FALSE(controller.isSaving());
}

TEST_F(StrategyEditorScreen, SavingAnEditedStrategyKeepsItsIdAndCreationAndTakesNowAsUpdate)
{
    // A stored strategy with fixed creation and update times, so it is clear which of them the
    // save keeps.
    const CustomStrategy original{.id = "keep-me",
                                  .name = "Old",
                                  .factors = {{"SWE", 0.9}},
                                  .createdAt = DateTime::utc(2024, 1, 1).toLocal(),
                                  .updatedAt = DateTime::utc(2024, 2, 1).toLocal()};
    store(original);
    EditorPage& screen = editor(original);
    emit screen.nameField()->textEdited(QStringLiteral("New"));
    waitFor(screen.save());
    const std::vector<CustomStrategy> stored = database->loadCustomStrategies();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].id, "keep-me");
    EXPECT_EQ(stored[0].name, "New");
    EXPECT_EQ(stored[0].factors, original.factors);
    // The creation time is kept to the microsecond, and the update time becomes the clock's now.
    EXPECT_EQ(stored[0].createdAt.microsecondsSinceEpoch(), original.createdAt.microsecondsSinceEpoch());
    EXPECT_EQ(stored[0].updatedAt.microsecondsSinceEpoch(), clock->now().microsecondsSinceEpoch());
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::strategiesStrategyUpdated));
}

TEST_F(StrategyEditorScreen, AFailedSaveKeepsTheInputAndShowsTheSanitisedCode)
{
    EditorPage& screen = editor();
    emit screen.nameField()->textEdited(QStringLiteral("Nordics"));
    screen.model().setData(factorCell(screen, "DEU"), QStringLiteral("0.9"));
    // The next write of a custom strategy fails.
    database->failNextCustomStrategyWrites(1);
    waitFor(screen.save());
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->kind(), ToastKind::error);
    // Only the prefix is compared: the text starts with the save-failed message whose error
    // argument is empty.
    EXPECT_TRUE(
        toast()->message().startsWith(tr(LocalizationKeys::strategiesSaveFailed, {{QStringLiteral("error"), ""}})));
    // The name and the factor typed stay on the page, and save can be pressed again.
    EXPECT_EQ(screen.controller().name(), "Nordics");
    EXPECT_EQ(screen.controller().factors().size(), 1U);
    EXPECT_TRUE(screen.saveButton()->isEnabled());
}

// The territory column as shown: "<flag>  <name>" per row, in the list's order.
QStringList territoryColumn(const StrategyFactorModel& model)
{
    // Reads the display text of each listed row, so it follows the current search and order.
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown << model.index(row, StrategyFactorModel::territoryColumn).data().toString();
    }
    return shown;
}

// A page opened in English and switched to another language lists the territories as a page
// opened in that language does: named in it and in its alphabetical order.
TEST_F(StrategyEditorScreen, ALanguageSwitchRenamesAndResortsTheTerritories)
{
    struct Case {
        QString locale;
        QString germany;  // Germany's name there
    };
    // English, the fallback, is where each case starts and where it returns.
    const QString english = Localization::fallbackLocale();
    for (const Case& c :
         {Case{QStringLiteral("de-DE"), QStringLiteral("Deutschland")},
          Case{QStringLiteral("ar-SA"), QStringLiteral("\u0623\u0644\u0645\u0627\u0646\u064a\u0627")}}) {
        SCOPED_TRACE(c.locale.toStdString());
        // A page opened in the target language gives the reference list, named and sorted there.
        ASSERT_TRUE(texts_.setLocale(c.locale));
        const QStringList opened = territoryColumn(editor().model());
        // Then a page is opened in English and shows "Germany".
        ASSERT_TRUE(texts_.setLocale(english));
        EditorPage& screen = editor();
        ASSERT_FALSE(territoryColumn(screen.model()).filter(QStringLiteral("Germany")).isEmpty());

        // The live switch; settle lets the open page rename and resort its rows.
        ASSERT_TRUE(texts_.setLocale(c.locale));
        settle();

        const QStringList switched = territoryColumn(screen.model());
        // The switched page lists the same names in the same order as the page opened in that
        // language.
        EXPECT_EQ(switched, opened);
        EXPECT_TRUE(switched.filter(QStringLiteral("Germany")).isEmpty()) << switched.join(u'|').toStdString();
        EXPECT_EQ(switched.filter(c.germany).size(), 1) << switched.join(u'|').toStdString();
        // Back to English for the next case and the tests after it.
        ASSERT_TRUE(texts_.setLocale(english));
    }
}

// After a live switch, to look at: German and Arabic, both widths, both themes.
TEST_F(StrategyEditorScreen, ScreenshotsAfterALanguageSwitch)
{
    ScopedTheme restore;
    for (const QString& locale : {QStringLiteral("de-DE"), QStringLiteral("ar-SA")}) {
        for (const ThemeCase& theme : kScreenshotThemes) {
            applyThemeMode(theme.mode);
            for (const int width : {500, 1300}) {
                (void)editor(std::nullopt, width);
                ASSERT_TRUE(texts_.setLocale(locale));
                settle();
                screenshot(
                    *navigator_,
                    QStringLiteral("strategy_editor_switched-%1_%2_%3.png").arg(locale).arg(width).arg(theme.name));
                // Back to English before the next width opens its page.
                ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
            }
        }
    }
}

// The question before unsaved work is dropped, in Hebrew and Arabic, narrow and wide, in both
// themes; keeping the work closes the question and leaves the page.
TEST_F(StrategyEditorScreen, ScreenshotsOfTheQuestionBeforeUnsavedWorkIsDropped)
{
    ScopedTheme restore;
    for (const QString& locale : {QStringLiteral("he-IL"), QStringLiteral("ar-SA")}) {
        // The language is set once for all themes and widths of that locale.
        ASSERT_TRUE(texts_.setLocale(locale));
        for (const ThemeCase& theme : kScreenshotThemes) {
            applyThemeMode(theme.mode);
            for (const int width : {500, 1300}) {
                SCOPED_TRACE(locale.toStdString() + " " + std::to_string(width) + " " + theme.name);
                // A fresh plain root for each round, so the editor is again the second page.
                navigator_->setRoot(new QWidget);
                navigator_->resize(width, 760);
                navigator_->show();
                auto* page = new EditorPage(*context_, std::nullopt);
                QCoro::Task<QVariant> closed = navigator_->push(page);
                settle();
                QTest::keyClicks(page->nameField(), "Regional");
                QTest::keyClick(page, Qt::Key_Escape);
                settle();
                // The confirm dialog is a child of the window, not of the page.
                auto* dialog = navigator_->window()->findChild<AppConfirmDialog*>();
                ASSERT_NE(dialog, nullptr);
                screenshot(
                    *navigator_,
                    QStringLiteral("strategy_editor_unsaved-%1_%2_%3.png").arg(locale).arg(width).arg(theme.name));
                // Answering false keeps the work: the dialog closes and the page stays.
                emit dialog->chosen(false);
                settle();
                EXPECT_EQ(navigator_->currentPage(), page);
                // The answered dialog goes before the next one is looked for.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
    // Back to English after the last locale.
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

TEST_F(StrategyEditorScreen, Screenshots)
{
    ScopedTheme restore;
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            EditorPage& screen = editor(std::nullopt, width);
            // textEdited gives the controller the name and setText shows it in the field.
            emit screen.nameField()->textEdited(QStringLiteral("Europe"));
            screen.nameField()->setText(QStringLiteral("Europe"));
            // A search for "an" and a typed factor show in the first screenshot.
            screen.searchField()->setText(QStringLiteral("an"));
            screen.model().setData(factorCell(screen, "DEU"), QStringLiteral("0.85"));
            settle();
            screenshot(*navigator_, QStringLiteral("strategy_editor_search_%1_%2.png").arg(width).arg(theme.name));
            screen.searchField()->clear();
            // An import of three rows to show its success toast in the second screenshot.
            filePicker->queueFile("filled.csv",
                                  std::string(kHeader)
                                      + "Europe,DEU,Germany,0.8\nEurope,FRA,France,0.75\n"
                                        "Europe,XXX,Nowhere,0.5\n");
            importFile(screen);
            screenshot(*navigator_, QStringLiteral("strategy_editor_csv_toast_%1_%2.png").arg(width).arg(theme.name));
            // Removes the toast so the next width does not capture it too.
            dismissToasts();
        }
    }
}

}  // namespace
}  // namespace ferrolin::test
