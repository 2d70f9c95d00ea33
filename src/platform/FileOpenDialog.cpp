#include "FileOpenDialog.h"

#include <QAbstractItemView>
#include <QCompleter>

namespace stereoaim {

void FileOpenDialog::done(int result)
{
    for (const QCompleter *completer : findChildren<QCompleter *>())
        completer->popup()->hide();
    QFileDialog::done(result);
}

} // namespace stereoaim
