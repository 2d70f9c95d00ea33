#include "Application.h"

#include <QLibraryInfo>

#include "Exception.h"

namespace stereoaim {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("stereoaim"));
    // Wayland links a window to its desktop entry (name, icon) by this name;
    // X11 does it by the window class, which is the application name.
    setDesktopFileName(QStringLiteral(STEREOAIM_APP_ID));
    LoadQtTexts(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool Application::LoadQtTexts(const QString &folder)
{
    removeTranslator(&qtTexts_);
    if (!qtTexts_.load(QStringLiteral("qtbase_ru"), folder))
        return false;
    installTranslator(&qtTexts_);
    return true;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

} // namespace stereoaim
