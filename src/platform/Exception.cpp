#include "Exception.h"

#include <QApplication>
#include <QMessageBox>

#include <new>

namespace stereoaim {

namespace {

ExceptionReportHook &ReportHook()
{
    static ExceptionReportHook hook;
    return hook;
}

QString MessageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Недостаточно памяти");
    } catch (const std::exception &e) {
        const QString detail = QString::fromUtf8(e.what());
        if (detail.isEmpty())
            return QStringLiteral("Действие не выполнено из-за внутренней ошибки.");
        return QStringLiteral("Действие не выполнено из-за внутренней ошибки: %1.").arg(detail);
    } catch (...) {
        return QString();
    }
}

} // namespace

Exception::Exception(const QString &message) : std::runtime_error(message.toStdString()) {}

void SetExceptionReportHook(ExceptionReportHook hook)
{
    ReportHook() = std::move(hook);
}

void ReportException(const std::exception_ptr &error) noexcept
{
    try {
        const QString title = QApplication::applicationDisplayName();
        const QString message = error ? MessageOf(error) : QString();
        if (ReportHook()) {
            ReportHook()(title, message);
            return;
        }
        QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setObjectName(QStringLiteral("ExceptionReport"));
        box.exec();
    } catch (...) {
        // A report that cannot be shown is dropped; the loop goes on.
    }
}

} // namespace stereoaim
