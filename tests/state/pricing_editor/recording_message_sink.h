#pragma once

#include <vector>

#include "models/user_text.h"
#include "state/pricing_editor/editor_store_writer.h"

namespace ferrolin::test {

// The page's messages of the editor's writes and sheets, as they were shown.
class RecordingSink : public EditorMessageSink {
public:
    void showEditorMessage(const UserText& message, EditorMessageTone tone) override
    {
        messages.push_back(message);
        tones.push_back(tone);
        details.emplace_back();
    }
    // An outcome is recorded by its sentence, its details beside it.
    void showEditorOutcome(const UserText& message, const std::vector<UserText>& more, EditorMessageTone tone) override
    {
        showEditorMessage(message, tone);
        details.back() = more;
    }
    std::vector<UserText> messages;
    std::vector<EditorMessageTone> tones;
    std::vector<std::vector<UserText>> details;
};

}  // namespace ferrolin::test
