#pragma once

#include <exception>
#include <functional>
#include <stdexcept>

#include <QString>

namespace stereoaim {

// The program's own exception: a message for the user, in UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString &message);

    QString Message() const { return QString::fromUtf8(what()); }
};

// The standard exception report: a modal message box titled with the
// application's title that shows the exception's message.  The platform's
// own failures are told in Russian too: allocation failure as such, any
// other standard exception in a sentence that quotes its own text; an
// exception of no standard kind shows an empty message.  Never throws.
void ReportException(const std::exception_ptr &error) noexcept;

// Tests replace the message box by a function that receives the title and
// the message; an empty function restores the box.
using ExceptionReportHook = std::function<void(const QString &title, const QString &message)>;
void SetExceptionReportHook(ExceptionReportHook hook);

// Runs an event handler; whatever it throws goes to the exception report
// and the event loop goes on.
template <class Handler> void RunReporting(Handler &&handler) noexcept
{
    try {
        handler();
    } catch (...) {
        ReportException(std::current_exception());
    }
}

} // namespace stereoaim
