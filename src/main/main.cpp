#include "Unit1.h"
#include "platform/Application.h"
#include "platform/Exception.h"

int main(int argc, char *argv[])
{
    stereoaim::Application application(argc, argv);
    try {
        TForm1 form;
        Form1 = &form;
        form.show();
        stereoaim::Application::exec();
    } catch (...) {
        stereoaim::ReportException(std::current_exception());
    }
    return 0;
}
