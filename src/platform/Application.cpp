#include "Application.h"

#include "Exception.h"

namespace stereoaim {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("stereoaim"));
    setApplicationDisplayName(QStringLiteral("stereoaim"));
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
