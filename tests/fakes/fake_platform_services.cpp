/*
 * Implements the in-memory clipboard, URL opener, file picker and save dialog, which record what
 * they are asked and answer whatever the test set on their public members.
 */
#include "fakes/fake_platform_services.h"

#include "foundation/errors.h"

namespace ferrolin {

QCoro::Task<> FakeClipboard::writeText(std::string value)
{
    // Counted before the gate, so a test can see the write has started while it is still held.
    ++writes;
    if (gate_) {
        // Awaited through a local copy because releaseWrites resets gate_ right after completing
        // it.
        const Completer<bool> gate = *gate_;
        co_await gate.result();
    }
    // The text changes only after release, so a read during the hold still returns the old value.
    text = std::move(value);
}

QCoro::Task<std::optional<std::string>> FakeClipboard::readText()
{
    co_return text;
}

void FakeClipboard::holdWrites()
{
    gate_.emplace();
}

void FakeClipboard::releaseWrites()
{
    if (gate_) {
        // Completing wakes every held write; writes started after the reset run without waiting.
        gate_->complete(true);
        gate_.reset();
    }
}

QCoro::Task<bool> FakeUrlOpener::canOpen(std::string url)
{
    co_return opens&& isLaunchableUrl(url);
}

QCoro::Task<bool> FakeUrlOpener::open(std::string url)
{
    if (!opens || !isLaunchableUrl(url)) {
        co_return false;
    }
    opened.push_back(std::move(url));
    co_return true;
}

QCoro::Task<std::optional<PickedFile>> FakeFilePicker::pickFile(FilePickRequest request)
{
    requests.push_back(request);
    if (answers_.empty()) {
        co_return std::nullopt;
    }
    std::optional<PickedFile> answer = std::move(answers_.front());
    answers_.pop_front();
    // The limit is applied at pick time against this request's maxBytes: name and size stay, the
    // bytes are dropped.
    if (answer && answer->size > request.maxBytes) {
        answer->bytes.clear();
        answer->tooLarge = true;
    }
    co_return answer;
}

void FakeFilePicker::queueFile(std::string name, std::string bytes)
{
    PickedFile file;
    file.name = std::move(name);
    file.size = bytes.size();
    file.bytes = std::move(bytes);
    answers_.emplace_back(std::move(file));
}

void FakeFilePicker::queueCancel()
{
    answers_.emplace_back(std::nullopt);
}

QCoro::Task<std::optional<std::string>> FakeSaveFileDialog::save(SaveFileRequest request)
{
    requests.push_back(std::move(request));
    if (failure) {
        // The request is recorded before the throw, so failed saves still show up in `requests`.
        throw Exception(*failure);
    }
    // A copy: the task's promise moves what it is given, and the next save must answer alike.
    std::optional<std::string> path = chosenPath;
    co_return path;
}

}  // namespace ferrolin
