// platform/dialogs: the desktop's file dialogs. May include base.

#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace vanto {

// Save and open dialogs. Main thread only; each call answers exactly once, when its dialog
// closes: with the chosen path, or none when it was cancelled or closed otherwise.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    using Answer = std::function<void(std::optional<QString> path)>;

    // With a window, the dialog is its child: transient for it, so that the window manager keeps
    // it above that window (the panel stays above everything else).
    // A save dialog starts in the pictures folder for an image and in the documents folder
    // otherwise (home where that is missing), with the user's usual folders as its places.
    struct SaveRequest {
        QWidget *window = nullptr; // window-modal over it when given
        QString mimeType;          // the one type offered
        QString proposedName;      // a file name, without folder
    };
    struct OpenRequest {
        QWidget *window = nullptr;
        QString directory;       // where the dialog starts
        QStringList nameFilters; // e.g. "Applications (*.desktop)"
        // Folders offered beside the files, in order. Without a directory the dialog starts in the
        // first of them that holds a file the filters match, else in the first that exists.
        QStringList places;
    };

    // Return the dialog shown (none when none could be shown; the answer then came already).
    virtual QWidget *saveFile(const SaveRequest &request, Answer answer) = 0;
    virtual QWidget *openFile(const OpenRequest &request, Answer answer) = 0;

    // The desktop's dialogs, through Qt.
    static FileDialogs &system();
};

} // namespace vanto
