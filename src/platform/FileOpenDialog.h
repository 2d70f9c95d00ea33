#pragma once

#include <QFileDialog>

namespace stereoaim {

// Qt's file dialog, whose completion list closes with it.  The list opens
// while a name is typed; when Return then accepts the dialog, the list
// stays open over the window, and the next click anywhere only closes it.
class FileOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;

    void done(int result) override;
};

} // namespace stereoaim
