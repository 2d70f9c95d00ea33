#include "Startup.h"

#include <QApplication>

#include <exception>

#include "Unit1.h"
#include "platform/Exception.h"

namespace stereoaim {

int RunMainWindow(const std::function<std::unique_ptr<TForm1>()> &createForm)
{
    try {
        const std::unique_ptr<TForm1> form = createForm();
        Form1 = form.get();
        form->show();
        QApplication::exec();
    } catch (...) {
        ReportException(std::current_exception());
    }
    return 0;
}

} // namespace stereoaim
