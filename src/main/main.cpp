#include "Startup.h"
#include "Unit1.h"
#include "platform/Application.h"

int main(int argc, char *argv[])
{
    stereoaim::Application application(argc, argv);
    return stereoaim::RunMainWindow([] { return std::make_unique<TForm1>(); });
}
