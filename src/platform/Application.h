#pragma once

#include <QApplication>
#include <QTranslator>

namespace stereoaim {

// The application object: an exception that escapes an event handler is
// shown in the standard exception report and the event loop goes on.  Its
// name is also its title: no display name is set, since the platform would
// append one to every window's caption.
class Application : public QApplication {
    Q_OBJECT
public:
    // Qt's own texts come in Russian from Qt's translations folder.
    Application(int &argc, char **argv);

    // Qt's own texts (the file dialog, the message box's buttons, the edits'
    // menu) in Russian, from the folder's qtbase_ru.qm.  Without that file
    // they stay in English and the result is false.
    bool LoadQtTexts(const QString &folder);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    QTranslator qtTexts_;
};

} // namespace stereoaim
