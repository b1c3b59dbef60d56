#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/support_contact.h"
#include "state/help/help_screen_model.h"
#include "ui/screen_context.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ferrolin {

class AppModalBarrier;

// One line of a help topic as the grammar lays it out (a heading in bold, a step with its
// number badge, a link as a button that opens it, …). Every text is plain text. A line of a
// right-to-left topic sets apart each run it writes left to right (isolatedLeftToRightRuns), so
// that "(.p8)" and a UUID keep their order, and starts at the right.
[[nodiscard]] QWidget* helpLineWidget(const std::string& line, std::function<void(const std::string&)> openLink,
                                      bool rightToLeft = false);

// The dialog of one help topic: the topic's lines in a scrolling box of min(0.94 × window
// width, 820) by min(0.74 × window height, 680), a copy button and a close button.
class HelpTopicDialog : public QWidget {
    Q_OBJECT
public:
    HelpTopicDialog(const HelpTopic& topic, const ScreenContext& context,
                    std::function<void(const std::string&)> openLink, QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* copyButton() const { return copy_; }
    [[nodiscard]] QPushButton* closeButton() const { return close_; }
    [[nodiscard]] QScrollArea* linesArea() const { return lines_; }
    // Lays the dialog out over a window of this size.
    void place(QSize window);
    [[nodiscard]] const std::string& topicId() const { return topic_.id; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> copyTopic();

    const ScreenContext& context_;
    HelpTopic topic_;
    QScrollArea* lines_;
    QPushButton* copy_;
    QPushButton* close_;
};

// The built-in user guide: the topics grouped and searchable by title, a topic dialog, and a
// contact card whose mail button shows only when the build has a support address. Where the
// topics are not translated into the user's language, one line above them says so.
class HelpScreen : public QWidget {
    Q_OBJECT
public:
    HelpScreen(const ScreenContext& context, SupportContact contact, QWidget* parent = nullptr);
    ~HelpScreen() override;

    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] const std::vector<HelpTopicGroup>& shownGroups() const { return shown_; }
    // Null while the build has no support address.
    [[nodiscard]] QPushButton* mailButton() const { return mail_; }
    [[nodiscard]] QWidget* emptyState() const { return empty_; }
    // The line saying the topics are in English; null where they are translated.
    [[nodiscard]] QWidget* englishOnlyNotice() const { return englishOnly_; }

    void openTopic(const HelpTopic& topic);
    // The open topic dialog, if any.
    [[nodiscard]] HelpTopicDialog* topicDialog() const { return dialog_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    void showTopics();
    void closeTopic();
    // Opens a link in the user's browser or mail program when one takes it; else nothing.
    QCoro::Task<> launchUrl(std::string url);

    const ScreenContext& context_;
    SupportContact contact_;
    HelpScreenModel model_;
    std::vector<HelpTopicGroup> shown_;
    QWidget* page_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* topicsHolder_ = nullptr;
    QVBoxLayout* topicsColumn_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* englishOnly_ = nullptr;
    QPushButton* mail_ = nullptr;
    QPointer<AppModalBarrier> barrier_;
    QPointer<HelpTopicDialog> dialog_;
};

}  // namespace ferrolin
