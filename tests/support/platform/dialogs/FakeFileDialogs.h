#pragma once

#include "platform/dialogs/FileDialogs.h"

#include <QList>

namespace vanto {

// Records each request and answers as told: with a path (OK), with none (cancel), or not at
// all (the dialog stays open until answer() is called).
class FakeFileDialogs final : public FileDialogs {
public:
    enum class Reply { ok, cancel, none };
    Reply reply = Reply::cancel;
    QString path;

    QList<SaveRequest> saves;
    QList<OpenRequest> opens;
    Answer pending;

    QWidget *saveFile(const SaveRequest &request, Answer answer) override
    {
        saves.append(request);
        return respond(std::move(answer));
    }
    QWidget *openFile(const OpenRequest &request, Answer answer) override
    {
        opens.append(request);
        return respond(std::move(answer));
    }

    // Closes the open dialog.
    void answer(std::optional<QString> chosen)
    {
        if (Answer a = std::exchange(pending, nullptr))
            a(std::move(chosen));
    }

private:
    QWidget *respond(Answer answer)
    {
        switch (reply) {
        case Reply::ok: answer(path); break;
        case Reply::cancel: answer(std::nullopt); break;
        case Reply::none: pending = std::move(answer); break;
        }
        return nullptr;
    }
};

} // namespace vanto
