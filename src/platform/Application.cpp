#include "Application.h"

#include <QLibraryInfo>

#include "Exception.h"

namespace stereoaim {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("stereoaim"));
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
