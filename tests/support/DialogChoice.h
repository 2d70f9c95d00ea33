#pragma once

// Answering a file dialog the way a user does, for the widget tests and the
// benchmarks that drive the main window.

#include <QAbstractItemView>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTimer>

#include "support/WaylandFrames.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace stereoaim::testing {

// Once `dialog` runs (the caller opens it next), types `path` into its name
// field and accepts, or cancels it when the path is empty.  `atShown` runs
// once the dialog runs, before anything else, `atAccept` right before the
// accept.
inline void ChooseWhenShown(QFileDialog *dialog, const QString &path,
                            std::function<void()> atAccept = {}, std::function<void()> atShown = {})
{
    QTimer::singleShot(
        0, dialog, [dialog, path, atAccept = std::move(atAccept), atShown = std::move(atShown)] {
            if (atShown)
                atShown();
            // The choice dirties the dialog, and the close lets it go: both
            // where no frame of it is in flight, and nothing paints in between.
            CloseBetweenFrames(*dialog, [dialog, &path, &atAccept] {
                if (path.isEmpty()) {
                    dialog->reject();
                    return;
                }
                auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                // The system's own dialog has no widgets of Qt's, and would
                // wait for ever.  Said on the standard error, since under Wine
                // Qt writes its messages to the debugger instead.
                if (nameEdit == nullptr) {
                    std::fputs("The file dialog has no name field to type into: it is the "
                               "system's own, which STEREOAIM_FILE_DIALOG=widgets turns off\n",
                               stderr);
                    std::abort();
                }
                // Until the name field has the focus, which a compositor gives
                // in its own time, the list keeps the previous choice selected,
                // and the dialog would return that one; once the field has the
                // focus the dialog ignores selectFile().
                dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"))
                    ->clearSelection();
                nameEdit->setText(path);
                if (atAccept)
                    atAccept();
                static_cast<QDialog *>(dialog)->accept();
            });
        });
}

} // namespace stereoaim::testing
